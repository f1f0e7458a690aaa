/*
 * Implements the scene tree: layout rectangles, ownership of children and components, and the
 * moves between active, inactive and destroyed. A parent owns its children, while parent_ and
 * scene_ are plain back pointers that must be updated with every move. Changes to the tree set the
 * flags and pointers first and then walk the subtree, so that components are brought in line with
 * the new state. Those walks run hooks that may change or free nodes, so they hold weak references
 * to alive_ and check them before touching a node again.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

Rect RectTransform::Resolve(const Rect& parent) const {
  const float minX = parent.x + anchorMin.x * parent.w;
  const float maxX = parent.x + anchorMax.x * parent.w;
  const float minY = parent.y + anchorMin.y * parent.h;
  const float maxY = parent.y + anchorMax.y * parent.h;
  // sizeDelta is added to the span between the anchors. With both anchors at 0.5 the span is 0 and
  // sizeDelta is the size itself: in a parent 800 wide, a width of 100 with a centred pivot gives
  // x = 400 - 50 = 350.
  const float w = maxX - minX + sizeDelta.x;
  const float h = maxY - minY + sizeDelta.y;
  // anchoredPosition places the pivot relative to the anchors' point under the pivot.
  const float pivotX = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
  const float pivotY = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
  return {pivotX - pivot.x * w, pivotY - pivot.y * h, w, h};
}

RectTransform RectTransform::Fill(float left, float top, float right, float bottom) {
  RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  r.pivot = {0.5f, 0.5f};
  // Uneven insets shift the centre by half their difference. With left 10 and right 30 in a parent
  // 800 wide, the width is 800 - 40 = 760 and the pivot is at 400 - 10 = 390, so the rectangle
  // runs from 10 to 770.
  r.anchoredPosition = {(left - right) / 2, (top - bottom) / 2};
  r.sizeDelta = {-(left + right), -(top + bottom)};
  return r;
}

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  // Expires the weak references first, so a walk further up the call stack sees this node as gone
  // before its children and components are torn down.
  alive_.reset();
  if (scene_) scene_->Forget(this);
  // Moved out before being destroyed, so children_ is already empty while the children's
  // destructors run.
  auto children = std::move(children_);
  children.clear();
  // Last added first, as members are: a component may use the ones added before it.
  auto components = std::move(components_);
  while (!components.empty()) components.pop_back();
}

bool Node::ActiveInHierarchy() const {
  // A pending destroy on any ancestor counts as inactive too, which is how a whole doomed subtree
  // gets disabled.
  for (const Node* n = this; n; n = n->parent_)
    if (!n->activeSelf_ || n->destroyPending_) return false;
  return true;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  MarkLayoutDirty();
  if (scene_) SyncSubtree();
}

Scene* Node::GetScene() const { return scene_; }

Node& Node::CreateChild(std::string name) { return AddChild(std::make_unique<Node>(std::move(name))); }

Node& Node::AddChild(std::unique_ptr<Node> child) {
  if (!child) {
    Logf("[ENGINE] AddChild under {} without a node", name_);
    // A placeholder node keeps the returned reference valid.
    child = std::make_unique<Node>("");
  }
  Node& ref = *child;
  ref.parent_ = this;
  children_.push_back(std::move(child));
  MarkLayoutDirty();
  // The whole subtree gets its scene pointer before any component is synced, so a hook does not
  // meet a half-moved subtree.
  if (ref.scene_ != scene_) ref.SetSceneRecursive(scene_);
  if (scene_) ref.SyncSubtree();
  return ref;
}

void Node::SetParent(Node& newParent) {
  if (&newParent == parent_) return;
  if (!parent_) {
    Logf("[ENGINE] SetParent on {}, which has no parent; use AddChild", name_);
    return;
  }
  // Walks up from the new parent; meeting this node on the way means the move would make a cycle
  // of owners.
  for (const Node* n = &newParent; n; n = n->parent_) {
    if (n == this) {
      Logf("[ENGINE] SetParent would put {} inside itself; ignored", name_);
      return;
    }
  }
  if (InDestroyedSubtree()) {
    Logf("[ENGINE] SetParent on {}, which is being destroyed; ignored", name_);
    return;
  }
  if (scene_ && scene_ != newParent.scene_) {
    // The disable hooks run while the node is still in its old scene. They may free this node or
    // the target or detach this node, so all three are checked before the move goes on.
    std::weak_ptr<char> self = alive_;
    std::weak_ptr<char> target = newParent.alive_;
    DisableSubtree();
    if (self.expired() || target.expired() || !parent_) return;
  }
  auto self = DetachFromParent();
  if (self) newParent.AddChild(std::move(self));
}

std::unique_ptr<Node> Node::DetachFromParent() {
  if (!parent_) return nullptr;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
  if (it == siblings.end()) return nullptr;  // already taken out (Scene::Clear)
  auto self = std::move(*it);
  siblings.erase(it);
  parent_->MarkLayoutDirty();
  // scene_ is left as it was, so that AddChild can tell whether the subtree changes scene.
  parent_ = nullptr;
  return self;
}

int Node::SiblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  // Also the answer when the node is not in the list, so SetSiblingIndex checks the identity of
  // the node it finds there.
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  if (siblings.empty()) return;
  const int last = static_cast<int>(siblings.size()) - 1;
  index = std::clamp(index, 0, last);
  const int current = SiblingIndex();
  if (current == index || siblings[static_cast<size_t>(current)].get() != this) return;
  auto self = std::move(siblings[static_cast<size_t>(current)]);
  siblings.erase(siblings.begin() + current);
  // The index is the final position, counted after the removal: moving A to 2 in A, B, C, D leaves
  // B, C, D and then gives B, C, A, D.
  siblings.insert(siblings.begin() + index, std::move(self));
  parent_->MarkLayoutDirty();
}

void Node::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  size_t pos = 0;
  for (;;) {
    const size_t slash = path.find('/', pos);
    const auto segment =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    // Empty segments are skipped, so "A//B" and "/A/B" both find A/B.
    if (!segment.empty()) {
      const Node* next = nullptr;
      for (auto& c : current->children_) {
        // Takes the first child of that name and does not backtrack: if only a second "A" has a
        // child "B", "A/B" returns null.
        if (c->name_ == segment) {
          next = c.get();
          break;
        }
      }
      if (!next) return nullptr;
      current = next;
    }
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return const_cast<Node*>(current);
}

std::string Node::Path() const {
  std::vector<const std::string*> names;
  // Stops at the node without a parent and leaves its name out, so the path of the root itself is
  // empty.
  for (const Node* n = this; n->parent_; n = n->parent_) names.push_back(&n->name_);
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

float Node::EffectiveOpacity() const {
  float o = 1.0f;
  for (const Node* n = this; n; n = n->parent_) o *= n->opacity_;
  return o;
}

void Node::Destroy() {
  if (destroyPending_) return;
  if (scene_ && !parent_) {
    Log("[ENGINE] the scene root cannot be destroyed; use Scene::Clear");
    return;
  }
  if (scene_) {
    // The flags are set and the node is queued before SyncSubtree, because the hooks it runs may
    // call Destroy again; destroyPending_ turns that into a no-op.
    destroyPending_ = true;
    if (parent_) parent_->MarkLayoutDirty();
    MarkSubtreeDestroyed();
    scene_->QueueDestroy(this);
    SyncSubtree();  // OnDisable now, parents first
    return;
  }
  // Outside a scene no hook runs, so it can all go at once.
  if (parent_) {
    // The local owner frees this node on return, so no member may be touched after this line.
    auto self = DetachFromParent();
    return;  // `this` is gone
  }
  destroyPending_ = true;
  auto children = std::move(children_);
  children.clear();
  // Last added first, as members are: a component may use the ones added before it.
  auto components = std::move(components_);
  while (!components.empty()) components.pop_back();
}

void Node::MarkLayoutDirty() {
  for (Node* n = this; n; n = n->parent_) n->layoutDirty_ = true;
}

void Node::Attach(std::unique_ptr<Component> c) {
  if (!c) return;
  Component* raw = c.get();
  // Set before Sync, so the component can reach its node from its first hook.
  raw->node_ = this;
  components_.push_back(std::move(c));
  if (scene_) raw->Sync();
}

void Node::RemoveComponent(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(), [c](auto& p) { return p.get() == c; });
  if (it == components_.end()) return;
  // Taken out of the list before it is destroyed on return, so its destructor does not find itself
  // among the node's components.
  auto owned = std::move(*it);
  components_.erase(it);
}

// Hooks may restructure the tree while we walk it: children are visited from a snapshot and
// only while still alive and ours, and the walk stops if this node itself went away.
template <class F>
void Node::ForEachChildSafely(bool activeOnly, F&& f) {
  if (children_.empty()) return;
  std::weak_ptr<char> self = alive_;
  std::vector<std::pair<Node*, std::weak_ptr<char>>> snapshot;
  snapshot.reserve(children_.size());
  for (auto& c : children_) snapshot.emplace_back(c.get(), c->alive_);
  for (auto& [child, alive] : snapshot) {
    if (self.expired()) return;
    // Checked at the time of the visit, not when the snapshot was taken: a hook of an earlier
    // sibling may have freed, moved or deactivated this child.
    if (alive.expired() || child->parent_ != this || (activeOnly && !child->activeSelf_)) continue;
    f(*child);
  }
}

void Node::SyncSubtree() {
  std::weak_ptr<char> self = alive_;
  // Uses an index because a hook may add components and reallocate the vector; the expiry check
  // must come before components_ is read again.
  for (size_t i = 0; i < components_.size(); ++i) {
    components_[i]->Sync();
    if (self.expired()) return;
  }
  // An inactive child's subtree is disabled already and cannot wake up from here.
  ForEachChildSafely(true, [](Node& c) { c.SyncSubtree(); });
}

void Node::DisableSubtree() {
  std::weak_ptr<char> self = alive_;
  for (size_t i = 0; i < components_.size(); ++i) {
    if (components_[i]->isEnabledNow_) components_[i]->RunDisable();
    if (self.expired()) return;
  }
  ForEachChildSafely(true, [](Node& c) { c.DisableSubtree(); });
}

void Node::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

void Node::MarkSubtreeDestroyed() {
  // Only marks and runs no hooks, so the plain loops need no guard against changes to the tree.
  for (auto& c : components_) c->MarkDestroyed();
  for (auto& c : children_) c->MarkSubtreeDestroyed();
}

void Node::RunDestroySubtree() {
  std::weak_ptr<char> self = alive_;
  for (size_t i = 0; i < components_.size(); ++i) {
    components_[i]->RunDestroy();
    if (self.expired()) return;
  }
  // Inactive children are included, since their components may have been awoken before they were
  // switched off.
  ForEachChildSafely(false, [](Node& c) { c.RunDestroySubtree(); });
}

bool Node::InDestroyedSubtree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (n->destroyPending_) return true;
  return false;
}

}  // namespace engine
