/*
 * Requests the home page, stores the reply in the shared holders and builds the category panels,
 * adverts, finished plays, story tiles and message themes from it. OnInit or ForceReload leads to
 * Load, which empties the catalogue and sends the request; the respond handler set in OnEnable
 * passes the reply to ProcessReply. The holders must be filled before BuildCatalogue, which reads
 * plays and categories from them and not from the reply. When the panels stand, a routine loads
 * their pictures one panel after another. Disabling the page while a reply is awaited makes the
 * next OnInit load again.
 */
#include "plays/home_page_request.h"

#include <algorithm>

#include "core/app_data.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "plays/home_page_play.h"
#include "plays/plays_holder.h"
#include "plays/plays_panel.h"
#include "ui/pickers.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

// A missing key or a value that is not an array gives a static empty array, so callers can loop
// without checks. Otherwise the result refers into the reply and is valid as long as the reply is.
const Json& ListAt(const Json& reply, const char* key) {
  static const Json kEmpty = Json::array();
  const Json* v = Find(reply, key);
  return v && v->is_array() ? *v : kEmpty;
}

// Replaces the holder's content. Entries that do not parse are skipped, and the parsed record is a
// temporary, so its fields can be moved out.
void FillHolder(PlaysHolder& holder, const Json& list) {
  holder.ClearList();
  for (const auto& entry : list) {
    auto p = PlayStruct::FromJson(entry);
    if (!p) continue;
    holder.AddPlay(std::move(p->plays_id), std::move(p->plays_title), std::move(p->plays_description),
                   std::move(p->plays_image), std::move(p->plays_rules), std::move(p->category_id),
                   std::move(p->finished), std::move(p->winner), std::move(p->partner_id),
                   std::move(p->finish_time), std::move(p->command_title), std::move(p->start_time),
                   std::move(p->allow_register), false);
  }
}

// Empty or "0" is running. BuildCatalogue treats "1" as finished, and a play with another value
// appears in neither group.
bool IsRunning(const std::string& finished) { return finished.empty() || finished == "0"; }

}  // namespace

HomePageRequest::HomePageRequest() {
  opCode = OpCode::home_page;
  requestType = RequestType::GET;
}

void HomePageRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    // Replies to other requests are ignored here.
    if (r.opCode != opCode) return;
    if (!r.data || !r.data->is_object()) {
      engine::Log("[PLAY] home_page reply without an object");
      return;
    }
    Server::Reply keep = r.data;  // the handler may be replaced while it runs
    ProcessReply(*keep);
  };
  // A walk cut short by hiding the page goes on when it is shown again.
  if (!addedPlayLines.empty() && !AllPanelsLoaded()) StartImageWalk();
}

void HomePageRequest::OnInit() {
  // A registration, opt-out or opened link changed what the catalogue shows: load at once.
  if (IsInited && Time() < InitTime + ReInitTime && !Server::IsNeedReloadHomeContent) return;
  Load();
}

// Goes straight to Load, past the time window of OnInit. Scrolling is stopped before the position
// is set, so that leftover movement does not carry the list away from it.
void HomePageRequest::ForceReload() {
  if (scrollReset) {
    scrollReset->StopMovement();
    scrollReset->SetVerticalNormalizedPosition(1);
  }
  Load();
}

void HomePageRequest::OnDisable() {
  // A reply that arrives while the page is hidden finds no handler: load again on the next show.
  if (awaitingReply_) IsInited = false;
  awaitingReply_ = false;
  BaseRequest::OnDisable();
}

// The old panels go before the request is sent, so the catalogue stays empty until the reply. The
// reload flag is cleared here, at sending, so a change flagged while the reply is under way still
// causes another load. InitTime also counts from sending.
void HomePageRequest::Load() {
  ClearPage();
  awaitingReply_ = true;
  Server::IsNeedReloadHomeContent = false;
  IsInited = true;
  InitTime = Time();
  SetRequestTypeAndResetData(requestType, OpCode::home_page);
  MakeRequest();
}

void HomePageRequest::DropPanel(PlaysPanel* panel) {
  // Out of the layout at once; the node goes at the end of the frame.
  panel->GetNode().SetActive(false);
  panel->GetNode().Destroy();
}

// The walk is stopped before the panels it works through are dropped, and the list is emptied so
// that no pointer to a destroyed panel remains.
void HomePageRequest::ClearPage() {
  if (walk_ != 0 && GetScene()) GetScene()->GetScheduler().Stop(walk_);
  walk_ = 0;
  for (auto* panel : addedPlayLines) DropPanel(panel);
  addedPlayLines.clear();
}

void HomePageRequest::ProcessReply(const Json& reply) {
  awaitingReply_ = false;
  std::vector<Json> ads;
  for (const auto& ad : ListAt(reply, "play_videos"))
    if (ad.is_object()) ads.push_back(ad);

  AppData::SetBarCode(AsTextAt(reply, "bar_code").value_or(""));
  AppData::SetQRCcode(AsTextAt(reply, "qr_code").value_or(""));

  engine::Log(Dump(reply));
  engine::Logf("banners found {0}", ListAt(reply, "banners").size());

  if (Categories) {
    Categories->ClearList();
    for (const auto& c : ListAt(reply, "play_categories")) {
      auto id = TextFormAt(c, "id");
      auto title = TextFormAt(c, "title");
      if (!id || !title) {
        engine::Log("[PLAY] category without id or title skipped");
        continue;
      }
      Categories->AddCat(*id, *title, TextFormAt(c, "highlight").value_or("0"));
    }
  }
  if (AllPlays) FillHolder(*AllPlays, ListAt(reply, "plays"));
  // Registrations noted since the last load are forgotten, as the reply brings a new list of the
  // user's plays.
  MyPlaysChache.clear();
  if (MyPlays) FillHolder(*MyPlays, ListAt(reply, "my_plays"));

  BuildCatalogue(std::move(ads));
  FillThemes(reply);
  BuildStories(reply);
  auto* links = SceneLinks::Of(*this);
  if (links) links->checkWheel();

  if (isFirstLoad) {
    if (links && links->needOpenPlay()) {
      links->playOpen();
      // The opened play may change what the catalogue shows, so the next OnInit loads again
      // whatever the time window says.
      Server::IsNeedReloadHomeContent = true;
    }
    isFirstLoad = false;
    IsLoaded = true;
  }
}

// Returns null when the template or the container is not set. SIZE_MAX stands for the panel of
// finished plays, which has no category index. The panel joins addedPlayLines at once, and its
// position there is its slot.
PlaysPanel* HomePageRequest::NewPanel(size_t index) {
  if (!panelTemplate || !Conteiner) return nullptr;
  PlaysPanel& panel = panelTemplate(*Conteiner);
  engine::Node& node = panel.GetNode();
  node.SetName(index == SIZE_MAX ? "Finished" : "CategoryN_" + std::to_string(index));
  // Where the column will put a panel of the usual height, so the cards near the screen can be
  // told before the first layout.
  const float slot = static_cast<float>(addedPlayLines.size());
  // With the default sizes, the third panel has slot 2 and lands at 2 * (953 + 30) = 1966.
  node.Rect().anchoredPosition.y = slot * (PanelHeight + PlayPanelDistance);
  node.Rect().sizeDelta.y = PanelHeight;
  node.MarkLayoutDirty();
  addedPlayLines.push_back(&panel);
  return &panel;
}

void HomePageRequest::BuildCatalogue(std::vector<Json> ads) {
  // Load has normally cleared the page already; this covers a rebuild that did not come through
  // Load, which would otherwise add a second set of panels.
  ClearPage();
  if (!AllPlays || !Categories) {
    engine::Log("[PLAY] home page without holders");
    return;
  }
  if (!panelTemplate || !Conteiner) engine::Log("[PLAY] home page without a panel template");
  contentAmount = static_cast<int>(ads.size());
  totatPlays = static_cast<int>(AllPlays->plays.size());
  // The number of running plays between adverts. With 10 plays and 2 adverts it is 11 / 2 = 5, so
  // adverts follow the 5th and the 10th play. When there are more adverts than plays plus one it
  // is 0, and the test below then places none.
  if (contentAmount > 0) distance = (totatPlays + 1) / contentAmount;
  totalIndex = 0;
  size_t nextAd = 0;

  auto openPlay = [this](const PlayPtr& p) { OnOpenPlay(p->plays_id); };
  std::vector<PlayPtr> finishedAside;
  for (size_t i = 0; i < Categories->Categories.size(); ++i) {
    // The index i also names the panel, so panel names can have gaps where a category has no
    // running plays.
    const CategoryStruct cat = Categories->Categories[i];
    std::vector<PlayPtr> records = AllPlays->GetByCategory(cat.id);
    if (records.empty()) continue;
    PlaysPanel* panel = NewPanel(i);
    if (!panel) continue;
    const bool highlight = Categories->isHighlighted(cat.id);
    for (const PlayPtr& rec : records) {
      // The card gets its own record, so the highlight of its category does not end up in the
      // shared holder. The start time is cleared and the shared record is passed as the main one,
      // from which the countdown is read.
      auto copy = std::make_shared<PlayStruct>();
      copy->plays_id = rec->plays_id;
      copy->plays_title = rec->plays_title;
      copy->plays_description = rec->plays_description;
      copy->plays_image = rec->plays_image;
      copy->plays_rules = rec->plays_rules;
      copy->finished = rec->finished;
      copy->finish_time = rec->finish_time;
      copy->allow_register = rec->allow_register;
      copy->start_time.clear();
      copy->highlight = highlight;
      if (IsRunning(rec->finished)) {
        panel->AddPlay(std::move(copy), rec);
        // The count runs on across categories, so the advert spacing does not restart with each
        // panel.
        ++totalIndex;
        if (nextAd < ads.size() && distance != 0 && totalIndex % distance == 0) panel->AddAd(ads[nextAd++]);
      } else if (rec->finished == "1") {
        // Finished plays are collected from all categories for one common panel. Plays whose
        // category is not in the list reach neither this nor a category panel.
        finishedAside.push_back(rec);
      }
    }
    if (!panel->allPlays.empty()) {
      panel->UpdateContainerSize();
      panel->SetCatName(cat.title);
      panel->OnOpenPlay = openPlay;
      panel->BuildCardsNear();
    } else {
      // NewPanel has just appended this panel, so it is the last entry. Removing it also frees its
      // slot for the next category, leaving no hole in the column.
      addedPlayLines.pop_back();
      DropPanel(panel);
    }
  }

  if (!finishedAside.empty()) {
    // The greatest finish_time comes first, and plays with equal times keep the order in which the
    // categories gave them.
    std::stable_sort(finishedAside.begin(), finishedAside.end(),
                     [](const PlayPtr& a, const PlayPtr& b) { return a->finish_time > b->finish_time; });
    if (PlaysPanel* panel = NewPanel(SIZE_MAX)) {
      for (const PlayPtr& rec : finishedAside) {
        auto copy = std::make_shared<PlayStruct>();
        copy->plays_id = rec->plays_id;
        copy->plays_title = rec->plays_title;
        copy->plays_description = rec->plays_description;
        copy->plays_image = rec->plays_image;
        copy->plays_rules = rec->plays_rules;
        copy->finish_time = rec->finish_time;
        // With the flag and the start cleared and no main record passed, these cards are built
        // without a participation mark or a countdown.
        copy->finished.clear();
        copy->allow_register.clear();
        copy->start_time.clear();
        panel->AddPlay(std::move(copy), nullptr);
      }
      if (panel->PlayConteiner) panel->PlayConteiner->SetOpacity(0.4f);
      panel->UpdateContainerSize();
      panel->SetCatName("Завершившиеся");
      panel->OnOpenPlay = openPlay;
      panel->BuildCardsNear();
    }
  }

  if (Conteiner) {
    // Each panel counts with its distance: three panels at the default sizes take 3 * (30 + 953) =
    // 2949.
    Conteiner->Rect().sizeDelta.y =
        (PlayPanelDistance + PanelHeight) * static_cast<float>(addedPlayLines.size());
    // The least height: a panel that a long title made taller adds to it.
    if (auto* element = Conteiner->GetComponent<engine::LayoutElement>())
      element->SetMinHeight(Conteiner->Rect().sizeDelta.y);
    Conteiner->MarkLayoutDirty();
  }
  StartImageWalk();
}

// Covers cards that are still bare too: their record is updated, and the mark follows when they
// are built.
void HomePageRequest::UpdateAllawRegister() {
  for (auto* panel : addedPlayLines)
    for (auto* card : panel->allPlays) card->UpdateSelect();
}

bool HomePageRequest::AllPanelsLoaded() const {
  return std::all_of(addedPlayLines.begin(), addedPlayLines.end(),
                     [](const PlaysPanel* p) { return p->AllImagesLoaded; });
}

// Stops a walk that is still running, so there is one at a time. On a hidden page none starts, and
// OnEnable starts it later. A walk_ of 0 means that none is running.
void HomePageRequest::StartImageWalk() {
  if (walk_ != 0 && GetScene()) GetScene()->GetScheduler().Stop(walk_);
  walk_ = 0;
  if (IsActiveAndEnabled() && !addedPlayLines.empty()) walk_ = StartRoutine(ImageWalk());
}

engine::Routine HomePageRequest::ImageWalk() {
  engine::Scheduler& sched = GetScene()->GetScheduler();
  while (true) {
    // The walk works on a copy, because addedPlayLines may change while it waits for a frame. The
    // weak pointers tell whether a panel still exists before it is touched.
    std::vector<std::pair<PlaysPanel*, std::weak_ptr<void>>> panels;
    for (auto* p : addedPlayLines) panels.emplace_back(p, p->Life());
    for (auto& [panel, life] : panels) {
      if (life.expired() || panel->AllImagesLoaded || !panel->IsActiveAndEnabled()) continue;
      // The panel owns its walk, so the walk ends with the panel.
      const engine::TaskId t = panel->StartRoutine(panel->LoadImages());
      while (t != 0 && !life.expired() && sched.IsRunning(t)) co_await engine::NextFrame();
    }
    // Panels that were inactive or not finished are tried again in another pass. The frame between
    // passes keeps the loop from spinning when each panel is skipped.
    if (AllPanelsLoaded()) break;
    co_await engine::NextFrame();
  }
  walk_ = 0;
}

// Sorts the themes by target; a target other than the two known ones is dropped without a log
// line. Each list goes either to its picker or through the links, and is passed on even when
// empty.
void HomePageRequest::FillThemes(const Json& reply) {
  std::vector<PickerData> director, support;
  for (const auto& t : ListAt(reply, "message_themes")) {
    auto target = TextFormAt(t, "target");
    auto title = TextFormAt(t, "title");
    auto id = TextFormAt(t, "id");
    if (!target || !title || !id) {
      engine::Log("[PLAY] message theme without target, title or id skipped");
      continue;
    }
    if (*target == "director")
      director.push_back({*title, *id});
    else if (*target == "support")
      support.push_back({*title, *id});
  }
  // The pickers live on the messages pages; unassigned, the themes go to them through the links.
  auto* links = SceneLinks::Of(*this);
  auto items = [](const std::vector<PickerDataController::PickerData>& list) {
    std::vector<ThemeItem> out;
    for (const auto& d : list) out.push_back({d.Text, d.id});
    return out;
  };
  if (DirectorThemesPicker)
    DirectorThemesPicker->AddNewData(std::move(director));
  else if (links)
    links->setDirectorThemes(items(director));
  if (SupportThemesPicker)
    SupportThemesPicker->AddNewData(std::move(support));
  else if (links)
    links->setSupportThemes(items(support));
}

void HomePageRequest::BuildStories(const Json& reply) {
  for (auto* w : addedStoryGroups) {
    w->SetActive(false);
    w->Destroy();
  }
  addedStoryGroups.clear();
  // Only groups that can be opened: the next-group walk must never land on one without an id.
  stories = Json::array();
  for (const auto& group : ListAt(reply, "stories_groups")) {
    if (TextFormAt(group, "group_id"))
      stories.push_back(group);
    else
      engine::Log("[PLAY] story group without group_id skipped");
  }
  if (StoriesBlock) StoriesBlock->SetActive(!stories.empty());
  // The groups are stored before this exit, so OpenNextStories works from them even when no tiles
  // can be built.
  if (!storyGroupTemplate || !storyGroupContainer) return;
  for (const auto& group : stories) {
    auto groupId = TextFormAt(group, "group_id");
    engine::Node& w = storyGroupTemplate(*storyGroupContainer, group);
    if (auto* button = w.GetComponent<engine::Button>())
      button->onClick.Listen(Guard([this, id = *groupId] { OnOpenStoryGroups(id); }));
    addedStoryGroups.push_back(&w);
  }
  storyGroupContainer->MarkLayoutDirty();
}

// With groups 7, 9 and 12, finishing 7 opens 9, and finishing 12, the last, shows the main page.
// An id that is not in the list does nothing, which can happen when a reload has replaced the
// groups.
void HomePageRequest::OpenNextStories(const std::string& id) {
  for (size_t i = 0; i < stories.size(); ++i) {
    if (TextFormAt(stories[i], "group_id").value_or("") != id) continue;
    if (i + 1 < stories.size()) {
      OnOpenStoryGroups(TextFormAt(stories[i + 1], "group_id").value_or(""));
    } else if (auto* hub = UIController::instance) {
      hub->ShowMainPage(true);
    }
    return;
  }
}

}  // namespace lumora
