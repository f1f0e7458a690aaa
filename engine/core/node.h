#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Component;
class Scene;

// Unity-style rect: anchors and pivot in parent-relative units (0..1, y down),
// anchoredPosition and sizeDelta in canvas pixels.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // The rect inside a parent rect.
  Rect Resolve(const Rect& parent) const;
  // Stretch to fill the parent with the given insets.
  static RectTransform Fill(float left = 0, float top = 0, float right = 0, float bottom = 0);
};

class Node {
 public:
  explicit Node(std::string name);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  // Runs OnEnable/OnDisable of the affected components at once, like Unity.
  void SetActive(bool active);

  Node* Parent() const { return parent_; }
  Scene* GetScene() const;
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  Node* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }

  Node& CreateChild(std::string name);
  // Attaching under a scene's node brings the subtree into that scene (Awake/OnEnable as needed).
  Node& AddChild(std::unique_ptr<Node> child);
  // Moves this node under another parent (keeps components; runs enable/disable as needed).
  // Refused (logged) for a node without a parent, into its own subtree, or while being destroyed.
  void SetParent(Node& newParent);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();

  // Path of names relative to this node, "A/B/C": the first child of each name. Inactive nodes
  // are found too; an empty path is this node.
  Node* Find(std::string_view path) const;
  // Path from the root ("Root" excluded), for logs and the UI driver: root.Find(n.Path()) is n
  // when names are unique.
  std::string Path() const;

  template <class T, class... A>
  T& AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (includeInactive || ch->ActiveSelf())
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_)
      if (includeInactive || ch->ActiveSelf()) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  RectTransform& Rect() { return rect_; }
  const RectTransform& Rect() const { return rect_; }
  float Opacity() const { return opacity_; }
  void SetOpacity(float o) { opacity_ = Clamp01(o); }
  // Product of the opacities up to the root.
  float EffectiveOpacity() const;

  // Destroys this node, its subtree and their components. In a scene it is deferred to the end of
  // the frame (OnDisable at once, OnDestroy then); outside a scene it happens at once (a node
  // without a parent then only loses its children and components).
  void Destroy();
  bool IsDestroyPending() const { return destroyPending_; }

  // Bumped whenever something that affects layout changes (on this node and its ancestors);
  // the layout pass reads it.
  void MarkLayoutDirty();
  bool LayoutDirty() const { return layoutDirty_; }
  void ClearLayoutDirty() { layoutDirty_ = false; }

 private:
  friend class Scene;
  friend class Component;
  void Attach(std::unique_ptr<Component> c);
  // Brings every component of the subtree to the state its flags call for.
  void SyncSubtree();
  void DisableSubtree();  // OnDisable for everything enabled, before leaving a scene
  void SetSceneRecursive(Scene* scene);
  void MarkSubtreeDestroyed();
  void RunDestroySubtree();  // OnDestroy of every component that was awoken
  bool InDestroyedSubtree() const;
  void RemoveComponent(Component* c);
  std::unique_ptr<Node> DetachFromParent();
  template <class F>
  void ForEachChildSafely(bool activeOnly, F&& f);

  std::string name_;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  bool layoutDirty_ = true;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  RectTransform rect_;
  float opacity_ = 1.0f;
  std::shared_ptr<char> alive_ = std::make_shared<char>();  // expires when freed; guards iterations
};

}  // namespace engine
