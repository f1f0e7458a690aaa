#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace engine {

Scene::Scene(const Clock& clock) : clock_(clock), scheduler_(clock), root_(std::make_unique<Node>("Root")) {
  root_->scene_ = this;
}

Scene::~Scene() {
  Clear();
  root_.reset();
}

void Scene::RunHook(const char* what, const Hook& hook) {
  try {
    if (hook) hook();
  } catch (const std::exception& e) {
    Logf("[ENGINE] {} failed: {}", what, e.what());
  } catch (...) {
    Logf("[ENGINE] {} failed: unknown error", what);
  }
}

void Scene::Frame() {
  if (inFrame_) {
    Log("[ENGINE] Scene::Frame called from inside a frame; ignored");
    return;
  }
  inFrame_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inFrame_};

  const double now = clock_.Now();
  deltaTime_ = lastFrameTime_ < 0 ? 0.0 : std::max(0.0, now - lastFrameTime_);
  lastFrameTime_ = now;
  ++frameCount_;

  // Hooks added meanwhile run from the next frame; each call uses a copy in case the list grows.
  for (size_t i = 0, n = preHooks_.size(); i < n; ++i) {
    Hook hook = preHooks_[i];
    RunHook("pre-update hook", hook);
  }

  // Components enabled from here on get their Start and Update next frame; components freed
  // meanwhile (Clear) are recognised by their expired token.
  std::vector<std::pair<Component*, std::weak_ptr<char>>> list;
  list.reserve(updatables_.size());
  for (Component* c : updatables_)
    if (c) list.emplace_back(c, c->alive_);
  for (auto& [c, alive] : list)
    if (!alive.expired() && c->isEnabledNow_ && !c->destroyed_ && !c->started_) c->RunStart();
  for (auto& [c, alive] : list)
    if (!alive.expired() && c->isEnabledNow_ && !c->destroyed_ && c->started_) c->RunUpdate();

  scheduler_.Step();

  for (size_t i = 0, n = lateHooks_.size(); i < n; ++i) {
    Hook hook = lateHooks_[i];
    RunHook("late hook", hook);
  }

  RunDeferredDestroys();
}

void Scene::AddPreUpdateHook(Hook hook) { preHooks_.push_back(std::move(hook)); }
void Scene::AddLateHook(Hook hook) { lateHooks_.push_back(std::move(hook)); }

// The slot lives in the component, so registering costs no map node.
void Scene::Register(Component* c) {
  if (c->updateSlot_ < updatables_.size() && updatables_[c->updateSlot_] == c) return;
  c->updateSlot_ = updatables_.size();
  updatables_.push_back(c);
}

void Scene::Unregister(Component* c) {
  const size_t slot = c->updateSlot_;
  if (slot >= updatables_.size() || updatables_[slot] != c) return;
  updatables_[slot] = nullptr;
  c->updateSlot_ = static_cast<size_t>(-1);
  if (++updatableHoles_ > 64 && updatableHoles_ * 2 > updatables_.size()) CompactUpdatables();
}

void Scene::CompactUpdatables() {
  std::erase(updatables_, nullptr);
  for (size_t i = 0; i < updatables_.size(); ++i) updatables_[i]->updateSlot_ = i;
  updatableHoles_ = 0;
}

void Scene::QueueDestroy(Node* n) {
  if (std::find(destroyNodes_.begin(), destroyNodes_.end(), n) == destroyNodes_.end())
    destroyNodes_.push_back(n);
}

void Scene::QueueDestroy(Component* c) {
  if (std::find(destroyComponents_.begin(), destroyComponents_.end(), c) == destroyComponents_.end())
    destroyComponents_.push_back(c);
}

void Scene::Forget(Node* n) { std::erase(destroyNodes_, n); }

void Scene::Forget(Component* c) {
  Unregister(c);
  std::erase(destroyComponents_, c);
}

// One at a time from the queues: an OnDestroy may queue more, and freeing a node takes its
// queued descendants out of the queues (Forget), so no entry is ever stale.
void Scene::RunDeferredDestroys() {
  while (!destroyComponents_.empty() || !destroyNodes_.empty()) {
    if (!destroyComponents_.empty()) {
      Component* c = destroyComponents_.front();
      destroyComponents_.erase(destroyComponents_.begin());
      std::weak_ptr<char> alive = c->alive_;
      c->RunDestroy();
      if (!alive.expired() && c->node_) c->node_->RemoveComponent(c);
      continue;
    }
    Node* n = destroyNodes_.front();
    destroyNodes_.erase(destroyNodes_.begin());
    std::weak_ptr<char> alive = n->alive_;
    n->RunDestroySubtree();
    if (!alive.expired()) n->DetachFromParent();  // the returned owner frees the subtree
  }
}

void Scene::Clear() {
  Node& root = *root_;
  // Taken out of the root first, so nodes created by the hooks below are handled in a later round.
  for (int round = 0; !root.children_.empty() || !root.components_.empty(); ++round) {
    if (round == 8) {
      Log("[ENGINE] Scene::Clear: hooks keep creating nodes; freeing them without hooks");
      auto children = std::move(root.children_);
      auto components = std::move(root.components_);
      break;
    }
    auto children = std::move(root.children_);
    root.children_.clear();
    auto components = std::move(root.components_);
    root.components_.clear();

    for (auto& c : components) c->MarkDestroyed();
    for (auto& n : children) {
      n->destroyPending_ = true;
      n->MarkSubtreeDestroyed();
    }
    for (auto& c : components) c->Sync();
    for (auto& n : children) n->SyncSubtree();
    for (auto& c : components) c->RunDestroy();
    for (auto& n : children) n->RunDestroySubtree();
    children.clear();
    components.clear();
  }
  destroyNodes_.clear();
  destroyComponents_.clear();
  root.MarkLayoutDirty();
}

}  // namespace engine
