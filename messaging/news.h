#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

// One news line: date, title and the first characters of the text; a tap opens the whole text.
class NewsUIItem : public engine::Component {
 public:
  std::string Id, Date, Title, Text, Image;
  size_t maxCharsShow = 100;
  engine::Label* DateText = nullptr;
  engine::Label* TitleText = nullptr;
  engine::Label* MessageText = nullptr;

  void SetData(const std::string& id, int64_t date, const std::string& title, const std::string& text,
               const std::string& image);
  void OnClick();
  // 1200 + 2 per character of the text, at most 2400.
  static float PopupHeight(const std::string& text);
  // The text as the line shows it: cut to maxChars characters and "..." when longer.
  static std::string ShortText(const std::string& text, size_t maxChars);
};

class NewsRequest : public BaseRequest {
 public:
  engine::Node* Container = nullptr;
  engine::Node* Empty = nullptr;
  std::function<NewsUIItem&(engine::Node& container)> itemTemplate;
  std::vector<NewsUIItem*> items;

  void Fetch();
  void ShowNews();

 protected:
  void OnEnable() override;
};

}  // namespace lumora
