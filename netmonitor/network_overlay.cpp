/*
 * Shows recorded network transfers as a filterable list, with a details page for one transfer and
 * export as a curl command or a HAR file. Build creates the nodes hidden; filters and buttons
 * change state and set dirty_, and Update calls Refresh when that flag or the recorder's revision
 * calls for it. Refresh collects the matching ids in shown_ and fills reusable rows from them, and
 * a tap on a row leads to ShowDetails. The texts come from InspectorTexts, and the transfers are
 * looked up in NetRecorder by id instead of being copied.
 */
#include "netmonitor/network_overlay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "ui/builders.h"

namespace lumora {
namespace {

using engine::HAlign;
using engine::Node;
using engine::RectTransform;
using engine::VAlign;

constexpr engine::Color kBackdrop{22, 22, 30, 255};
constexpr engine::Color kRowColour{40, 40, 52, 255};
constexpr engine::Color kText{235, 235, 240, 255};
constexpr engine::Color kMuted{160, 160, 175, 255};
constexpr engine::Color kOk{100, 205, 125, 255};
constexpr engine::Color kBad{240, 95, 95, 255};
constexpr engine::Color kPending{235, 185, 70, 255};
// The strip above the list that must hold the header, the filters, the summary and the notice; the
// list view starts right below it.
constexpr float kTopHeight = 280;
// Has to contain the labels RowNode places at fixed positions: the lowest one ends at 54 + 38 =
// 92.
constexpr float kRowHeight = 100;
constexpr float kBottomHeight = 136;
// Longer replies are shown cut; the HAR keeps what the recorder kept.
constexpr size_t kShownReplyChars = 6000;

std::string Lower(std::string s) {
  // The cast matters because std::tolower is undefined for negative char values. It works byte by
  // byte, so letters encoded in several bytes are not folded.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A negative value means there is no measurement and shows as a dash; 12.6 shows as 13.
std::string Ms(double ms) { return ms < 0 ? "—" : fmt::format("{:.0f} мс", ms); }

// Anchors and pivot are all at zero, so left and top are plain offsets from the parent's corner,
// with top counted downwards, and the size is absolute.
RectTransform Box(float left, float top, float width, float height) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  r.anchoredPosition = {left, top};
  r.sizeDelta = {width, height};
  return r;
}

// A scroll view filling `rect` whose content is a column that grows with its children.
Node& AddScrollColumn(Node& parent, std::string name, const RectTransform& rect, const ui::Theme& theme) {
  auto& view = parent.CreateChild(std::move(name));
  view.Rect() = rect;
  view.AddComponent<engine::Image>().SetFillHidden(true);
  view.AddComponent<engine::RectMask>();
  auto& content = ui::AddColumn(view, "Content", theme, theme.spacing / 2,
                                {theme.padding, theme.padding, theme.padding, theme.padding});
  content.Rect() = ui::TopBar(0);
  auto& scroll = view.AddComponent<engine::ScrollRect>();
  scroll.SetContent(&content);
  scroll.SetHorizontal(false);
  return content;
}

engine::Button& SmallButton(Node& parent, std::string name, std::string caption, float width,
                            const ui::Theme& theme, bool primary = false) {
  auto& b = ui::AddButton(parent, std::move(name), std::move(caption), theme, primary);
  ui::SetLayoutSize(b.GetNode(), width, theme.buttonHeight * 0.8f);
  if (auto* text = b.GetNode().Find("Text"))
    if (auto* label = text->GetComponent<engine::Label>()) label->SetFontSize(theme.captionSize);
  return b;
}

}  // namespace

// --- texts ---

std::string InspectorTexts::Op(const NetEntry& e) {
  // InspectorShows searches this same text, so a word changed here also changes what the filter
  // finds.
  switch (e.kind) {
    case NetKind::Picture:
      return "картинка";
    case NetKind::Video:
      return "видео";
    case NetKind::Request:
      break;
  }
  return e.opName;
}

std::string InspectorTexts::Status(const NetEntry& e) {
  // There is no default case: a NetEnd value added without its own text would show as an empty
  // status.
  switch (e.end) {
    case NetEnd::Pending:
      return "в пути";
    case NetEnd::Reply:
      return std::to_string(e.status);
    case NetEnd::HttpError:
      return fmt::format("HTTP {}", e.status);
    case NetEnd::Timeout:
      return "время вышло";
    case NetEnd::Failed:
      return "нет связи";
    case NetEnd::Cancelled:
      return "отменён";
  }
  return "";
}

std::string InspectorTexts::Duration(const NetEntry& e) { return Ms(e.totalMs); }

std::string InspectorTexts::Link(const NetEntry& e) {
  std::string out;
  // A transfer can carry both links: failoverOf 4 with retryOf 5 gives "Резервный адрес после №4 ·
  // Повтор №5". Zero means no link, and with neither the result is empty, which hides the line in
  // the details.
  if (e.failoverOf) out = fmt::format("Резервный адрес после №{}", e.failoverOf);
  if (e.retryOf) out += fmt::format("{}Повтор №{}", out.empty() ? "" : " · ", e.retryOf);
  return out;
}

std::string InspectorTexts::Host(const NetEntry& e) {
  switch (e.host) {
    case NetHost::Main:
      return "Адрес: основной";
    case NetHost::Backup:
      return "Адрес: резервный";
    case NetHost::Override:
      return "Адрес: заданный вручную";
    case NetHost::Media:
      return "Адрес: медиафайлы";
  }
  return "";
}

std::string InspectorTexts::Outcome(const NetEntry& e) {
  switch (e.end) {
    case NetEnd::Pending:
      return "Итог: ещё в пути";
    case NetEnd::Reply:
      return fmt::format("Итог: ответ {}", e.status);
    case NetEnd::HttpError:
      return fmt::format("Итог: ошибка HTTP {}", e.status);
    case NetEnd::Timeout:
      return "Итог: время ожидания вышло";
    case NetEnd::Failed:
      return "Итог: нет связи (" + e.error + ")";
    case NetEnd::Cancelled:
      return "Итог: отменён (" + e.component + ")";
  }
  return "";
}

std::string InspectorTexts::Timing(const NetEntry& e) {
  // The start time is split into whole seconds for strftime and the remainder for the fraction:
  // 1500 ms gives 00:00:01.500. The fraction is padded to three digits, so 7 ms reads .007.
  std::time_t seconds = static_cast<std::time_t>(e.startedUnixMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char at[16];
  std::strftime(at, sizeof at, "%H:%M:%S", &tm);
  return fmt::format("Начало {}.{:03} UTC · первый байт {} · всего {}", at,
                     static_cast<int>(e.startedUnixMs % 1000), Ms(e.firstByteMs), Ms(e.totalMs));
}

engine::Color InspectorTexts::Colour(const NetEntry& e) {
  switch (e.end) {
    case NetEnd::Pending:
      return kPending;
    case NetEnd::Reply:
      return kOk;
    case NetEnd::Cancelled:
      return kMuted;
    // HTTP errors, timeouts and failed connections share this colour.
    default:
      return kBad;
  }
}

bool InspectorShows(const NetEntry& e, const std::string& opFilter, InspectorOutcome outcome) {
  // Pending and cancelled transfers count as neither success nor failure, so they appear under All
  // alone.
  if (outcome == InspectorOutcome::Ok && e.end != NetEnd::Reply) return false;
  if (outcome == InspectorOutcome::Failed &&
      (e.end == NetEnd::Reply || e.end == NetEnd::Pending || e.end == NetEnd::Cancelled))
    return false;
  if (opFilter.empty()) return true;
  // Russian names are matched as typed; op names are ASCII.
  return Lower(InspectorTexts::Op(e)).find(Lower(opFilter)) != std::string::npos;
}

// --- the layer ---

InspectorOverlay& InspectorOverlay::Build(Node& parent, const ui::Theme& theme) {
  // Body and Details lie side by side under the root, and one of them is active at a time. Later
  // methods find many of the nodes by the names given here, such as "Scroll/Content", "Notice" or
  // "Text". A name changed only here raises no error: the lookup fails and that text is no longer
  // updated.
  auto& root = ui::AddPanel(parent, "Inspector", RectTransform::Fill(), kBackdrop);
  auto& self = root.AddComponent<InspectorOverlay>();
  // Only the address is kept, and RowNode and SetOutcome read it later, so the theme must outlive
  // the overlay.
  self.theme_ = &theme;
  const float width = engine::kReferenceCanvas.x;

  // The list.
  auto& body = root.CreateChild("Body");
  body.Rect() = RectTransform::Fill();
  self.body_ = &body;
  auto& top =
      ui::AddColumn(body, "Top", theme, theme.spacing / 2, {theme.padding, theme.padding, theme.padding, 0});
  top.Rect() = ui::TopBar(0);
  auto& header = ui::AddRow(top, "Header", theme);
  ui::SetLayoutSize(header, -1, theme.buttonHeight * 0.8f);
  auto& title = ui::AddText(header, "Title", "Сеть", ui::TitleStyle(theme).Color(kText).NoWrap());
  ui::SetLayoutSize(title.GetNode(), 110, -1);
  SmallButton(header, "HarBtn", "Сохранить HAR", 230, theme).onClick.Listen(self.Guard([&self] {
    self.SaveHar();
  }));
  // Clears the list only: the archive keeps the whole run.
  SmallButton(header, "ClearBtn", "Очистить", 150, theme).onClick.Listen(self.Guard([&self] {
    // Refresh lists only ids above the one remembered here: if the newest entry is 7, transfer 8
    // is the first to appear again.
    if (auto* r = NetRecorder::Installed(); r && !r->Entries().empty())
      self.hiddenUpTo_ = r->Entries().back().id;
    self.dirty_ = true;
  }));
  SmallButton(header, "CloseBtn", "Закрыть", 140, theme, true).onClick.Listen(self.Guard([&self] {
    self.Close();
  }));

  auto& filters = ui::AddRow(top, "Filters", theme, theme.spacing / 2);
  ui::SetLayoutSize(filters, -1, theme.buttonHeight * 0.8f);
  auto& fieldNode =
      ui::AddPanel(filters, "OpFilter", RectTransform::Fill(), kRowColour, theme.cornerRadius / 2);
  ui::SetLayoutSize(fieldNode, 250, -1);
  auto& field = fieldNode.AddComponent<engine::InputField>();
  field.SetCharacterLimit(40);
  auto& fieldText = ui::AddLabel(
      fieldNode, "Text", "",
      ui::TextStyle{.size = theme.captionSize, .color = kText, .h = HAlign::Left, .v = VAlign::Middle},
      RectTransform::Fill(12, 0, 12, 0));
  fieldText.SetRichText(false);
  field.SetTextComponent(&fieldText);
  auto& hint = ui::AddLabel(
      fieldNode, "Placeholder", "Операция",
      ui::TextStyle{.size = theme.captionSize, .color = kMuted, .h = HAlign::Left, .v = VAlign::Middle},
      RectTransform::Fill(12, 0, 12, 0));
  field.SetPlaceholder(&hint.GetNode());
  field.onValueChanged.Listen(self.Guard([&self](const std::string& text) { self.SetOpFilter(text); }));
  auto& outcomes = ui::AddRow(filters, "Outcome", theme, theme.spacing / 2);
  ui::SetLayoutSize(outcomes, 370, -1);
  self.outcomeButtons_ = &outcomes;
  struct Choice {
    const char* name;
    const char* caption;
    InspectorOutcome outcome;
  };
  for (const Choice& c :
       {Choice{"AllBtn", "Все", InspectorOutcome::All}, Choice{"OkBtn", "Успешные", InspectorOutcome::Ok},
        Choice{"FailedBtn", "Ошибки", InspectorOutcome::Failed}}) {
    // A copy for the click handler: c refers to an element of a temporary list that is gone by the
    // time the button is pressed.
    const InspectorOutcome o = c.outcome;
    SmallButton(outcomes, c.name, c.caption, 118, theme, o == InspectorOutcome::All)
        .onClick.Listen(self.Guard([&self, o] { self.SetOutcome(o); }));
  }
  self.summary_ = &ui::AddText(top, "Summary", "", ui::CaptionStyle(theme).Color(kMuted));
  self.notice_ = &ui::AddText(top, "Notice", "", ui::CaptionStyle(theme).Color(kPending));
  self.listContent_ = &AddScrollColumn(body, "List", RectTransform::Fill(0, kTopHeight, 0, 0), theme);

  // The details of one transfer.
  auto& details = root.CreateChild("Details");
  details.Rect() = RectTransform::Fill();
  self.detailsNode_ = &details;
  auto& content = AddScrollColumn(details, "Scroll", RectTransform::Fill(0, 0, 0, kBottomHeight), theme);
  const auto body_style = ui::CaptionStyle(theme).Color(kText);
  ui::AddText(content, "Title", "", ui::TitleStyle(theme).Color(kText));
  // These start out empty; FillDetails finds them by name and hides those that have no text for
  // the chosen transfer.
  for (const char* name : {"Link", "Request", "Host", "Outcome", "Timing", "Size", "Form"})
    ui::AddText(content, name, "", body_style);
  ui::AddText(content, "ReplyTitle", "Ответ", ui::BodyStyle(theme).Color(kMuted).Bold());
  auto& reply = ui::AddText(content, "Reply", "", body_style);
  // Replies are arbitrary text, so anything in them that looks like markup has to appear as it was
  // received.
  reply.SetRichText(false);
  reply.SetMaxDisplayChars(kShownReplyChars);
  ui::AddText(content, "CurlTitle", "Команда curl", ui::BodyStyle(theme).Color(kMuted).Bold());
  ui::AddText(content, "Curl", "", body_style).SetRichText(false);
  auto& buttons =
      ui::AddRow(details, "Buttons", theme, theme.spacing, {theme.padding, theme.padding, theme.padding, 0});
  buttons.Rect() = Box(0, engine::kReferenceCanvas.y - kBottomHeight, width, kBottomHeight - theme.padding);
  SmallButton(buttons, "CopyCurlBtn", "Копировать curl", 320, theme, true).onClick.Listen(self.Guard([&self] {
    self.CopyCurl();
  }));
  SmallButton(buttons, "BackBtn", "К списку", 200, theme).onClick.Listen(self.Guard([&self] {
    self.ShowList();
  }));
  // This label lies over the end of the scroll view, from 180 to 140 units above the bottom edge.
  // Its raycasts are off so that it does not take touches meant for the view.
  ui::AddLabel(
      details, "Notice", "",
      ui::TextStyle{.size = theme.captionSize, .color = kPending, .h = HAlign::Left, .v = VAlign::Middle},
      Box(theme.padding, engine::kReferenceCanvas.y - kBottomHeight - 44, width - 2 * theme.padding, 40))
      .SetRaycastTarget(false);
  // The layer starts on the list, and nothing is visible until Open activates the root.
  details.SetActive(false);
  root.SetActive(false);
  return self;
}

void InspectorOverlay::BindKeys(engine::EventSystem& events) {
  key_ = events.KeyPressed.Connect(Guard([this](engine::Key k) {
    if (k == engine::Key::F12) Toggle();
  }));
}

bool InspectorOverlay::IsOpen() const { return GetNode().ActiveSelf(); }

void InspectorOverlay::Open() {
  // An installed recorder that is not yet active is switched on here, so in that case the list
  // holds nothing sent before the first opening.
  if (auto* r = NetRecorder::Installed(); r && !NetRecorder::Active()) {
    NetRecorder::SetActive(r);
    engine::Log("[LOG][INSPECTOR] recording the network from now on");
  }
  GetNode().SetActive(true);
  GetNode().SetAsLastSibling();
  dirty_ = true;
  // Filled right away instead of at the next Update, so the layer does not appear with outdated
  // rows.
  Refresh();
}

// The recorder stays active and details_ keeps its value, so transfers go on being collected and
// the next Open returns to the same page.
void InspectorOverlay::Close() { GetNode().SetActive(false); }

void InspectorOverlay::Toggle() {
  if (IsOpen())
    Close();
  else
    Open();
}

void InspectorOverlay::SetOpFilter(std::string text) {
  // The list is not rebuilt here: several keystrokes between two updates cost a single Refresh.
  opFilter_ = std::move(text);
  dirty_ = true;
}

void InspectorOverlay::SetOutcome(InspectorOutcome outcome) {
  outcome_ = outcome;
  dirty_ = true;
  // The chosen one is the bright button.
  const char* names[] = {"AllBtn", "OkBtn", "FailedBtn"};
  for (int i = 0; i < 3; ++i) {
    Node* b = outcomeButtons_ ? outcomeButtons_->Find(names[i]) : nullptr;
    if (!b) continue;
    // The enum value serves as an index into names, so the order of InspectorOutcome has to stay
    // All, Ok, Failed.
    const bool on = static_cast<int>(outcome) == i;
    if (auto* img = b->GetComponent<engine::Image>()) img->SetColor(on ? theme_->primary : theme_->secondary);
    if (auto* t = b->Find("Text"))
      if (auto* l = t->GetComponent<engine::Label>())
        l->SetColor(on ? theme_->onPrimary : theme_->onSecondary);
  }
}

void InspectorOverlay::Update() {
  if (!IsOpen()) return;
  // Without a recorder the revision counts as 0, the same value Refresh remembers in that case, so
  // an empty list is not rebuilt on every update.
  const NetRecorder* r = NetRecorder::Installed();
  const uint64_t revision = r ? r->Revision() : 0;
  if (dirty_ || revision != seenRevision_) Refresh();
}

// Rows are created on demand and then reused. Refresh hides the surplus ones instead of destroying
// them, and since it asks for no more than kMaxRows, the pool stays within that number.
Node& InspectorOverlay::RowNode(size_t index) {
  while (rows_.size() <= index) {
    const ui::Theme& theme = *theme_;
    auto& row = ui::AddPanel(*listContent_, fmt::format("Row{}", rows_.size()), ui::TopBar(kRowHeight),
                             kRowColour, theme.cornerRadius / 2);
    ui::SetLayoutSize(row, -1, kRowHeight);
    // The row's width is the canvas less the column's padding on both sides; the labels on the
    // right are placed back from it.
    const float w = engine::kReferenceCanvas.x - 2 * theme.padding;
    ui::AddLabel(
        row, "Op", "",
        ui::TextStyle{.size = theme.bodySize, .color = kText, .h = HAlign::Left, .v = VAlign::Middle},
        Box(16, 8, w - 330, 44))
        .SetBold(true);
    ui::AddLabel(
        row, "Status", "",
        ui::TextStyle{.size = theme.captionSize, .color = kText, .h = HAlign::Right, .v = VAlign::Middle},
        Box(w - 320, 8, 170, 44));
    ui::AddLabel(
        row, "Time", "",
        ui::TextStyle{.size = theme.captionSize, .color = kMuted, .h = HAlign::Right, .v = VAlign::Middle},
        Box(w - 140, 8, 124, 44));
    ui::AddLabel(
        row, "Link", "",
        ui::TextStyle{.size = theme.captionSize - 2, .color = kMuted, .h = HAlign::Left, .v = VAlign::Middle},
        Box(16, 54, w - 32, 38));
    // The handler keeps the row's position and not a transfer id, because the same row shows
    // different transfers over time. The id is read from shown_ at the moment of the tap, and the
    // bounds check covers a list that has become shorter.
    const size_t i = rows_.size();
    row.AddComponent<engine::Button>().onClick.Listen(Guard([this, i] {
      if (i < shown_.size()) ShowDetails(shown_[i]);
    }));
    rows_.push_back(&row);
  }
  return *rows_[index];
}

void InspectorOverlay::Refresh() {
  dirty_ = false;
  const NetRecorder* r = NetRecorder::Installed();
  seenRevision_ = r ? r->Revision() : 0;
  shown_.clear();
  size_t total = 0;
  if (r) {
    const auto& entries = r->Entries();
    // Walks from the newest entry back and stops at the first one that was cleared, which relies
    // on ids growing in recording order.
    for (auto it = entries.rbegin(); it != entries.rend() && it->id > hiddenUpTo_; ++it) {
      // Counts each entry that was not cleared, including those the filter rejects or the row
      // limit leaves out, so the summary can say 3 of 40.
      ++total;
      if (shown_.size() < kMaxRows && InspectorShows(*it, opFilter_, outcome_)) shown_.push_back(it->id);
    }
  }
  auto set = [](Node& row, const char* child, const std::string& text,
                std::optional<engine::Color> colour = {}) {
    if (Node* n = row.Find(child))
      if (auto* l = n->GetComponent<engine::Label>()) {
        l->SetText(text);
        if (colour) l->SetColor(*colour);
      }
  };
  for (size_t i = 0; i < shown_.size(); ++i) {
    // Needs no null check: shown_ has ids only when r is set, and they were taken from its entries
    // just above.
    const NetEntry* e = r->Find(shown_[i]);
    Node& row = RowNode(i);
    row.SetActive(true);
    set(row, "Op", fmt::format("№{} {}", e->id, InspectorTexts::Op(*e)));
    set(row, "Status", InspectorTexts::Status(*e), InspectorTexts::Colour(*e));
    set(row, "Time", InspectorTexts::Duration(*e));
    set(row, "Link", InspectorTexts::Link(*e));
    if (auto* img = row.GetComponent<engine::Image>()) {
      engine::Color c = InspectorTexts::Colour(*e);
      img->SetBorder(c, 3);
    }
  }
  for (size_t i = shown_.size(); i < rows_.size(); ++i) rows_[i]->SetActive(false);
  std::string summary;
  // Recording being off takes precedence over the counts, even when earlier entries are still
  // listed.
  if (!NetRecorder::Active())
    summary = "Запись выключена";
  else if (total == 0)
    summary = "Запросов пока нет";
  else
    summary = fmt::format("Показано {} из {}", shown_.size(), total);
  summary_->SetText(summary);
  // Keeps an open details page current, so a pending transfer gets its outcome and reply in place.
  // If the recorder no longer has the entry, the page keeps its last text.
  if (details_)
    if (const NetEntry* e = r ? r->Find(details_) : nullptr) FillDetails(*e);
  listContent_->MarkLayoutDirty();
}

void InspectorOverlay::ShowDetails(uint64_t id) {
  const NetRecorder* r = NetRecorder::Installed();
  const NetEntry* e = r ? r->Find(id) : nullptr;
  // An id the recorder no longer knows leaves the list on screen and details_ unchanged.
  if (!e) return;
  details_ = id;
  FillDetails(*e);
  body_->SetActive(false);
  detailsNode_->SetActive(true);
}

void InspectorOverlay::ShowList() {
  // Zero stands for no transfer and stops Refresh from filling the hidden page.
  details_ = 0;
  detailsNode_->SetActive(false);
  body_->SetActive(true);
  dirty_ = true;
}

void InspectorOverlay::FillDetails(const NetEntry& e) {
  Node* content = detailsNode_->Find("Scroll/Content");
  if (!content) return;
  auto set = [content](const char* child, std::string text) {
    if (Node* n = content->Find(child)) {
      // Emptiness has to be tested before the next line moves the text away.
      n->SetActive(!text.empty());
      if (auto* l = n->GetComponent<engine::Label>()) l->SetText(std::move(text));
    }
  };
  if (e.kind == NetKind::Request)
    set("Title", fmt::format("№{} {} (код {})", e.id, e.opName, e.opCode));
  else
    set("Title", fmt::format("№{} {}", e.id, InspectorTexts::Op(e)));
  set("Link", InspectorTexts::Link(e));
  set("Request", e.method + " " + e.url);
  set("Host", InspectorTexts::Host(e));
  set("Outcome", InspectorTexts::Outcome(e));
  set("Timing", InspectorTexts::Timing(e));
  set("Size", fmt::format("Размер ответа: {} Б{}", e.replySize, e.bodyCut ? " (показано начало)" : ""));
  std::string form;
  // The heading is written only before the first item: a = 1 and b = 2 become "Форма:", "a = 1"
  // and "b = 2" on three lines. Files continue the same list and bring the heading only when there
  // were no fields.
  for (auto& [k, v] : e.form) form += (form.empty() ? "Форма:\n" : "\n") + k + " = " + v;
  for (auto& f : e.files)
    form += fmt::format("{}{} = {} ({}, {} Б)", form.empty() ? "Форма:\n" : "\n", f.field, f.fileName,
                        f.contentType, f.size);
  set("Form", form);
  // The reply's heading depends on this too, so it does not stand over nothing.
  const bool hasBody = !e.body.empty();
  set("ReplyTitle", hasBody ? "Ответ" : "");
  set("Reply", hasBody ? PrettyBody(e.body) : "");
  set("Curl", CurlCommand(e));
  content->MarkLayoutDirty();
}

bool InspectorOverlay::CopyCurl() {
  const NetRecorder* r = NetRecorder::Installed();
  // Works on the transfer whose details are open. If it cannot be found, the result is false and
  // no notice appears.
  const NetEntry* e = r ? r->Find(details_) : nullptr;
  if (!e) return false;
  if (!setClipboard) {
    Notice("Буфер обмена недоступен");
    return false;
  }
  setClipboard(CurlCommand(*e));
  Notice("Команда curl скопирована в буфер обмена");
  return true;
}

bool InspectorOverlay::SaveHar() {
  NetRecorder* r = NetRecorder::Installed();
  if (!r) {
    Notice("Запись сети недоступна");
    return false;
  }
  std::string error, path;
  bool ok = false;
  // When a HAR file is already being kept, it is flushed to its own path. Otherwise the recorder's
  // present entries are written to a new file.
  if (auto* har = HarFile::Current()) {
    path = har->Path();
    ok = har->Flush(&error);
  } else {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    // The name carries the UTC time to the second, so two saves within one second go to the same
    // path.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    path =
        (std::filesystem::path(harDir.empty() ? "." : harDir) / fmt::format("lumora-{}.har", stamp)).string();
    // Recorded bodies may contain bytes that are not valid UTF-8. The replace handler substitutes
    // them, where the default one would make dump throw and lose the whole save.
    ok = WriteFileAtomically(
        path,
        HarDocument(r->Entries(), LUMORA_CLIENT_VERSION).dump(1, ' ', false, Json::error_handler_t::replace),
        &error);
  }
  engine::Log(ok ? "[LOG][INSPECTOR] HAR saved to " + path : "[LOG][INSPECTOR] " + error);
  Notice(ok ? "HAR сохранён: " + path : "Не удалось сохранить HAR: " + error);
  return ok;
}

void InspectorOverlay::Notice(std::string text) {
  // Both pages have a notice label and only one page is visible, so both are set. The first takes
  // a copy because the second moves the string away.
  notice_->SetText(text);
  if (Node* n = detailsNode_->Find("Notice"))
    if (auto* l = n->GetComponent<engine::Label>()) l->SetText(std::move(text));
}

void FiveTaps::Tap() {
  const double now = Time();
  taps_.push_back(now);
  // The window slides with each tap: a tap older than kWindowSeconds drops out alone, and the
  // later ones still count towards kTaps.
  std::erase_if(taps_, [now](double t) { return now - t > kWindowSeconds; });
  if (static_cast<int>(taps_.size()) < kTaps) return;
  // Emptied before the action runs, so one further tap starts a new count instead of firing again.
  taps_.clear();
  if (action) action();
}

}  // namespace lumora
