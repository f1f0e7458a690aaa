#include "community/comment_helper_service.h"

#include <algorithm>
#include <deque>
#include <list>

#include "community/user_comment_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/selectable.h"

namespace lumora {

namespace {

void DestroyNode(engine::Node& node) {
  // Hidden at once: the destruction itself waits for the end of the frame.
  node.SetActive(false);
  node.Destroy();
}

}  // namespace

CommentHelperService::CommentHelperService(std::shared_ptr<CommentLists> lists, bool isFirstLoading_,
                                           int limit_, int rootCount_, int32_t topestId_, Scene scene,
                                           std::string commentType,
                                           std::function<void(const std::string&)> openProfile,
                                           std::function<void()> fetch)
    : lists_(lists ? std::move(lists) : std::make_shared<CommentLists>()),
      isFirstLoading(isFirstLoading_),
      limit(limit_),
      rootCount(rootCount_),
      topestId(topestId_),
      scene_(std::move(scene)),
      commentType_(std::move(commentType)),
      openProfile_(std::move(openProfile)),
      fetch_(std::move(fetch)) {}

CommentHelperService::~CommentHelperService() { DestroyMoreButton(); }

void CommentHelperService::Reset() {
  isFirstLoading = true;
  limit = kPageStep;
  rootCount = 0;
  topestId = 0;
  lists_->addedCommentsIds.clear();
}

void CommentHelperService::ShowMore() {
  limit += kPageStep;
  if (fetch_) fetch_();
}

void CommentHelperService::DestroyMoreButton() {
  if (auto* node = buttonGO.Get()) DestroyNode(*node);
  buttonGO = {};
}

void CommentHelperService::ClearIfFirstLoading() {
  if (!isFirstLoading || lists_->addedItems.empty()) return;
  for (auto* line : lists_->addedItems) DestroyNode(line->GetNode());
  lists_->addedItems.clear();
}

void CommentHelperService::AddBottomMoreButton(size_t seenCount) {
  if (lists_->addedItems.size() >= seenCount || !scene_.moreButton || !scene_.container) return;
  engine::Button& button = scene_.moreButton(*scene_.container);
  buttonGO = engine::NodeRef(&button.GetNode());
  std::weak_ptr<char> alive = alive_;
  button.onClick.Listen([this, alive] {
    if (!alive.expired()) ShowMore();
  });
}

namespace {

// What the merge knows of one id: its line's plan (none once removed) and whether the reply has it.
struct IdEntry {
  CommentHelperService::Plan* plan = nullptr;
  bool seen = false;
};

}  // namespace

// One line of the merge: a line that exists already, or one to be made from its record. Plans
// are linked in the container order.
struct CommentHelperService::Plan {
  UserCommentController* line = nullptr;
  CommentRecord record;
  IdEntry* entry = nullptr;
  IdEntry* parentEntry = nullptr;  // a new answer's parent, looked up when it was planned
  bool root = false;
  bool removed = false;
  bool placed = false;
  Plan* prev = nullptr;
  Plan* next = nullptr;
};

namespace {

using Plan = CommentHelperService::Plan;

// The container order as a list threaded through the plans: no allocation per line.
class PlanOrder {
 public:
  Plan* First() const { return first_; }
  void PushBack(Plan* p) { InsertBefore(nullptr, p); }
  void Erase(Plan* p) {
    (p->prev ? p->prev->next : first_) = p->next;
    (p->next ? p->next->prev : last_) = p->prev;
    p->prev = p->next = nullptr;
  }
  void MoveToFront(Plan* p) {
    Erase(p);
    InsertBefore(first_, p);
  }
  void MoveAfter(Plan* anchor, Plan* p) {
    if (anchor->next == p) return;
    Erase(p);
    InsertBefore(anchor->next, p);
  }

 private:
  // Before `at`, or at the end for nullptr.
  void InsertBefore(Plan* at, Plan* p) {
    p->next = at;
    p->prev = at ? at->prev : last_;
    (p->prev ? p->prev->next : first_) = p;
    (at ? at->prev : last_) = p;
  }
  Plan* first_ = nullptr;
  Plan* last_ = nullptr;
};

}  // namespace

void CommentHelperService::UpdateComments(const Json& reply, const std::string& objectId, bool isMyGallery) {
  objectId_ = objectId;
  isMyGallery_ = isMyGallery;
  DestroyMoreButton();
  const Json* comments = Find(reply, "comments");
  if (!comments || !comments->is_array()) {
    engine::Log("[LOG][COMMENTS] \"comments\" is not a list; the lines stay as they are");
    return;
  }
  ClearIfFirstLoading();

  auto& items = lists_->addedItems;
  auto& known = lists_->addedCommentsIds;
  const bool hadLines = !items.empty();

  // One index by id for the lines, the ids of the reply and the lines' parents; entries stay
  // where they are when the index grows.
  std::deque<Plan> plans;
  std::vector<Plan*> lineList;  // creation order
  lineList.reserve(items.size() + comments->size());
  std::unordered_map<std::string, IdEntry> index;
  index.reserve(items.size() + comments->size());
  PlanOrder order;
  for (auto* line : items) {
    Plan& plan = plans.emplace_back();
    plan.line = line;
    plan.root = line->ParentId == "0";
    plan.entry = &index.try_emplace(line->commentId).first->second;
    if (!plan.entry->plan) plan.entry->plan = &plan;
    lineList.push_back(&plan);
  }
  if (hadLines && scene_.container) {
    std::unordered_map<const engine::Node*, Plan*> byNode;
    byNode.reserve(items.size());
    for (auto* plan : lineList) byNode.emplace(&plan->line->GetNode(), plan);
    for (const auto& child : scene_.container->Children()) {
      auto it = byNode.find(child.get());
      if (it != byNode.end() && !it->second->placed) {
        order.PushBack(it->second);
        it->second->placed = true;
      }
    }
  }
  // A line outside the container (a template that nests it) keeps its place at the end.
  for (auto* plan : lineList)
    if (!plan->placed) {
      order.PushBack(plan);
      plan->placed = true;
    }

  size_t seenCount = 0;
  for (const Json& item : *comments) {
    auto record = CommentRecord::FromJson(item);
    if (!record || record->banned) continue;
    IdEntry& entry = index.try_emplace(record->id).first->second;
    if (!entry.seen) {
      entry.seen = true;
      ++seenCount;
    }
    if (entry.plan && known.count(record->id)) {
      Plan* plan = entry.plan;
      if (plan->line)
        plan->line->UpdateCommentComponentData(*record, objectId_, commentType_, isMyGallery_, openProfile_);
      else {
        // Made in this merge: the later copy fills it (and says whom it answers).
        if (plan->record.parentId != record->parentId) plan->parentEntry = nullptr;
        plan->record = std::move(*record);
      }
      continue;
    }
    // Unknown, or hidden by a ban earlier and back now: it gets a new line.
    const int32_t number = ParseInt32(record->id).value_or(0);
    IdEntry* parent = nullptr;
    const bool root = record->parentId == "0";
    if (root && (rootCount < limit || topestId < number)) {
      ++rootCount;
    } else if (!root) {
      auto it = index.find(record->parentId);
      if (it == index.end() || !it->second.plan) continue;
      parent = &it->second;
    } else {
      continue;
    }
    Plan& made = plans.emplace_back();
    made.root = root;
    made.entry = &entry;
    made.parentEntry = parent;
    order.PushBack(&made);
    if (root) {
      if (!isFirstLoading && topestId < number) order.MoveToFront(&made);
      topestId = number;
    }
    made.record = std::move(*record);
    lineList.push_back(&made);
    known.insert(made.record.id);
    if (!entry.plan) entry.plan = &made;
  }

  // Lines whose comment is gone.
  for (auto* plan : lineList) {
    if (plan->entry->seen) continue;
    plan->removed = true;
    order.Erase(plan);
    if (plan->entry->plan == plan) plan->entry->plan = nullptr;
    if (plan->line) DestroyNode(plan->line->GetNode());
  }
  std::erase_if(lineList, [](Plan* p) { return p->removed; });

  // Each answer right after the line it answers, in line-list order.
  for (auto* plan : lineList) {
    const std::string& parentId = plan->line ? plan->line->ParentId : plan->record.parentId;
    if (parentId == "0") continue;
    const IdEntry* parent = plan->parentEntry;
    if (!parent) {
      auto it = index.find(parentId);
      parent = it == index.end() ? nullptr : &it->second;
    }
    if (!parent || !parent->plan || parent->plan == plan) continue;
    order.MoveAfter(parent->plan, plan);
  }

  // New lines are made in their final order at the container's end, so a first merge needs no
  // moves. Each is filled while its parts are still fresh in the cache.
  for (Plan* plan = order.First(); plan; plan = plan->next) {
    if (plan->line) continue;
    if (!scene_.container) break;
    auto& make = plan->root ? scene_.rootLine : scene_.answerLine;
    if (!make) continue;
    plan->line = &make(*scene_.container);
    plan->line->UpdateCommentComponentData(plan->record, objectId_, commentType_, isMyGallery_, openProfile_);
  }
  std::erase_if(lineList, [](Plan* p) { return !p->line; });

  // Bring the container into the planned order, moving only the lines out of place. Lines that
  // were all made now stand in order already.
  if (hadLines && scene_.container) {
    std::unordered_map<const engine::Node*, Plan*> nodes;
    nodes.reserve(lineList.size());
    for (auto* plan : lineList) nodes.emplace(&plan->line->GetNode(), plan);
    std::list<Plan*> real;
    std::unordered_map<Plan*, std::list<Plan*>::iterator> realPlace;
    realPlace.reserve(lineList.size());
    for (const auto& child : scene_.container->Children()) {
      auto it = nodes.find(child.get());
      if (it != nodes.end()) realPlace[it->second] = real.insert(real.end(), it->second);
    }
    auto cursor = real.begin();
    for (Plan* plan = order.First(); plan; plan = plan->next) {
      auto at = realPlace.find(plan);
      if (!plan->line || at == realPlace.end()) continue;
      if (cursor == real.end()) break;
      if (*cursor == plan) {
        ++cursor;
        continue;
      }
      // The line stands further down: it goes right before the cursor's line.
      const int sibling = (*cursor)->line->GetNode().SiblingIndex();
      real.splice(cursor, real, at->second);
      plan->line->GetNode().SetSiblingIndex(sibling);
    }
  }

  items.clear();
  for (auto* plan : lineList) items.push_back(plan->line);
  AddBottomMoreButton(seenCount);
  if (scene_.end && scene_.end->Parent() == scene_.container) scene_.end->SetAsLastSibling();
  isFirstLoading = false;
}

}  // namespace lumora
