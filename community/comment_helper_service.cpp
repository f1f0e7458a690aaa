#include "community/comment_helper_service.h"

#include <algorithm>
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

CommentHelperService::CommentHelperService(std::shared_ptr<CommentLists> lists, bool isFirstLoading_, int limit_,
                                           int rootCount_, int32_t topestId_, Scene scene, std::string commentType,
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

// One line of the merge: a line that exists already, or one to be made from its record.
struct CommentHelperService::Plan {
  UserCommentController* line = nullptr;
  CommentRecord record;
  bool root = false;
  bool removed = false;
  bool placed = false;
  std::list<Plan*>::iterator place;  // in the container order
};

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

  // The lines as the container holds them, with an index by id and by node.
  std::vector<std::unique_ptr<Plan>> plans;
  plans.reserve(items.size() + comments->size());
  std::vector<Plan*> lineList;  // creation order
  lineList.reserve(items.size() + comments->size());
  std::unordered_map<std::string, Plan*> byId;
  byId.reserve(items.size() + comments->size());
  std::unordered_map<const engine::Node*, Plan*> byNode;
  byNode.reserve(items.size());
  for (auto* line : items) {
    auto plan = std::make_unique<Plan>();
    plan->line = line;
    plan->root = line->ParentId == "0";
    byId.emplace(line->commentId, plan.get());
    byNode.emplace(&line->GetNode(), plan.get());
    lineList.push_back(plan.get());
    plans.push_back(std::move(plan));
  }
  std::list<Plan*> order;
  if (scene_.container) {
    for (const auto& child : scene_.container->Children()) {
      auto it = byNode.find(child.get());
      if (it != byNode.end() && !it->second->placed) {
        it->second->place = order.insert(order.end(), it->second);
        it->second->placed = true;
      }
    }
  }
  // A line outside the container (a template that nests it) keeps its place at the end.
  for (auto* plan : lineList)
    if (!plan->placed) {
      plan->place = order.insert(order.end(), plan);
      plan->placed = true;
    }

  std::unordered_set<std::string> seen;
  seen.reserve(comments->size());
  for (const Json& item : *comments) {
    auto record = CommentRecord::FromJson(item);
    if (!record || record->banned) continue;
    seen.insert(record->id);
    if (known.count(record->id)) {
      auto it = byId.find(record->id);
      if (it != byId.end()) {
        Plan* plan = it->second;
        if (plan->line)
          plan->line->UpdateCommentComponentData(*record, objectId_, commentType_, isMyGallery_, openProfile_);
        else
          plan->record = std::move(*record);  // made in this merge: the later copy fills it
        continue;
      }
      // Hidden by a ban earlier and back now: it gets a new line.
    }
    const int32_t number = ParseInt32(record->id).value_or(0);
    Plan* made = nullptr;
    if (record->parentId == "0" && (rootCount < limit || topestId < number)) {
      auto plan = std::make_unique<Plan>();
      plan->root = true;
      plan->place = order.insert(order.end(), plan.get());
      if (!isFirstLoading && topestId < number) order.splice(order.begin(), order, plan->place);
      ++rootCount;
      topestId = number;
      made = plan.get();
      plans.push_back(std::move(plan));
    } else if (record->parentId != "0" && byId.count(record->parentId)) {
      auto plan = std::make_unique<Plan>();
      plan->place = order.insert(order.end(), plan.get());
      made = plan.get();
      plans.push_back(std::move(plan));
    } else {
      continue;
    }
    made->record = std::move(*record);
    lineList.push_back(made);
    known.insert(made->record.id);
    byId.emplace(made->record.id, made);
  }

  // Lines whose comment is gone.
  for (auto* plan : lineList) {
    const std::string& id = plan->line ? plan->line->commentId : plan->record.id;
    if (seen.count(id)) continue;
    plan->removed = true;
    order.erase(plan->place);
    auto it = byId.find(id);
    if (it != byId.end() && it->second == plan) byId.erase(it);
    if (plan->line) DestroyNode(plan->line->GetNode());
  }
  std::erase_if(lineList, [](Plan* p) { return p->removed; });

  // Each answer right after the line it answers, in line-list order.
  for (auto* plan : lineList) {
    const std::string& parent = plan->line ? plan->line->ParentId : plan->record.parentId;
    if (parent == "0") continue;
    auto it = byId.find(parent);
    if (it == byId.end() || it->second == plan) continue;
    order.splice(std::next(it->second->place), order, plan->place);
  }

  // New lines are made in their final order at the container's end, so a first merge needs no moves.
  for (auto* plan : order) {
    if (plan->line) continue;
    if (!scene_.container) break;
    auto& make = plan->root ? scene_.rootLine : scene_.answerLine;
    if (!make) continue;
    UserCommentController& line = make(*scene_.container);
    plan->line = &line;
    line.UpdateCommentComponentData(plan->record, objectId_, commentType_, isMyGallery_, openProfile_);
  }
  std::erase_if(lineList, [](Plan* p) { return !p->line; });

  // Bring the container into the planned order, moving only the lines out of place.
  if (scene_.container) {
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
    for (auto* plan : order) {
      auto at = realPlace.find(plan);
      if (!plan->line || at == realPlace.end()) continue;
      if (cursor == real.end()) break;
      if (*cursor == plan) {
        ++cursor;
        continue;
      }
      // The line stands further down: it goes right before the cursor's line.
      const int index = (*cursor)->line->GetNode().SiblingIndex();
      real.splice(cursor, real, at->second);
      plan->line->GetNode().SetSiblingIndex(index);
    }
  }

  items.clear();
  for (auto* plan : lineList) items.push_back(plan->line);
  AddBottomMoreButton(seen.size());
  if (scene_.end && scene_.end->Parent() == scene_.container) scene_.end->SetAsLastSibling();
  isFirstLoading = false;
}

}  // namespace lumora
