#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Node;
class ScrollRect;
}  // namespace engine

namespace lumora {

class ImageLoader;

// A row of pictures or videos swiped one at a time, with dots marking the current one.
// Each item is an ImageLoader; tapping one opens the media popup on it.
class ImageRollerController : public engine::Component {
 public:
  engine::Color ActiveColor{255, 255, 255, 255};
  engine::Color InactiveColor{255, 255, 255, 110};
  // Builds a dot under parent; its Image (on the returned node) is coloured.
  std::function<engine::Node&(engine::Node& parent)> DotTemplate;
  // Builds an item under parent: a node with an ImageLoader, a Button and a "Desc" label node.
  std::function<ImageLoader&(engine::Node& parent)> ImageLoaderTemplate;
  engine::Node* DotsConteiner = nullptr;
  engine::Node* RollerConteiner = nullptr;  // the row inside the scroll view's content
  float itemWidth = 1964;
  float itemHeigth = 0;  // 0: the first item takes the row parent's height
  float Distance = 30;
  engine::ScrollRect* scroll = nullptr;
  bool IsClickeble = true;
  bool ShowDesc = false;

  int curBnr = 0;
  std::vector<ImageLoader*> AllItems;
  std::vector<engine::Node*> AllDots;
  float step = 0;
  std::map<int, std::string> imagesinRow, descsInRow;
  float startMouseX = 0;

  void InitImages(const std::vector<std::string>& images, const std::vector<std::string>& descs,
                  int startFrom, bool isMuted, bool showSeekBar);
  void AddImage(const std::string& url, const std::string& desc, bool isMuted, bool showSeekBar);
  void Reset();
  void OnClick();
  // Drag begins / ends, with the pointer's x on the canvas.
  void StartDrag(float pointerX);
  void Continue(float pointerX);
  void Play() {}

  // The scroll view's horizontal position of the current item (0 first, 1 last).
  float TargetPosition() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void SlideTo(bool immediate);
  void ColorDots();
  engine::TaskId slideTween_ = 0;
  engine::TaskId playTask_ = 0;
};

}  // namespace lumora
