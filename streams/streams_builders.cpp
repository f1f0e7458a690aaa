/*
 * Builds the node trees of the stream list, the single stream and the stories page, and connects
 * their controls to the request and controller components. Each page builder adds its component to
 * the page's node, fills the component's pointers with the nodes it creates and returns it. Parts
 * whose number depends on data, such as tiles, comment lines, timeline segments and stories, are
 * handed over as template functions that the component calls later. Those functions hold
 * references to the theme and to container nodes, so both must outlive their use. Blocks that
 * depend on a reply or a tap start inactive and are switched on by the components.
 */
#include "streams/streams_builders.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "streams/stories_controller.h"
#include "streams/stream_page_request.h"
#include "streams/streams_page_request.h"
#include "streams/websockets_server.h"
#include "ui/builders.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

// Both anchors sit on one point, so sizeDelta is the node's plain size. It suits children of a
// layout group, which gets to place and size them; the default 0 by 0 is just a start.
RectTransform Free(float w = 0, float h = 0) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  r.sizeDelta = {w, h};
  return r;
}

// An existing LayoutElement is reused, so sizes already set on it are kept. The comment sheet
// needs this to cover the page instead of being placed as one more item in the page's layout.
Node& OutOfLayout(Node& node) {
  auto* e = node.GetComponent<engine::LayoutElement>();
  if (!e) e = &node.AddComponent<engine::LayoutElement>();
  e->SetIgnoreLayout(true);
  return node;
}

// A picture that fills its node.
ImageLoader& AddPicture(Node& node, float radius, bool preserveAspect) {
  node.AddComponent<engine::Image>().SetCornerRadius(radius);
  auto& loader = node.AddComponent<ImageLoader>();
  // True for stream video and story media, whose proportions matter; false for tile pictures and
  // avatars, which fill a box of fixed size.
  loader.preserveAspect = preserveAspect;
  return loader;
}

// A one-line input field with its placeholder, as tall as a button.
engine::InputField& AddInput(Node& parent, const std::string& name, const std::string& placeholder,
                             const ui::Theme& theme) {
  auto& row = parent.CreateChild(name);
  row.Rect() = Free();
  // The minimum equals the preferred height, so a crowded column cannot squeeze the field below a
  // button's height. The width of -1 is left to the layout.
  ui::SetLayoutSize(row, -1, theme.buttonHeight).SetMinHeight(theme.buttonHeight);
  row.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  row.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  auto& field = ui::AddFieldLabels(row.AddComponent<engine::InputField>(), row, placeholder, theme);
  // The limit applies to both users of this helper, the stream comment and a story's free answer.
  field.SetCharacterLimit(500);
  return field;
}

// The page's own column below its title, in place of its scrolling list (these pages keep
// their video or story in view).
Node& ReplaceList(PageWithSubPages& page, const ui::Theme& theme, float spacing) {
  Node& node = page.GetNode();
  // The list is hidden, not destroyed, so a lookup of "Scroll" by name still finds it.
  if (Node* list = node.Find("Scroll")) list->SetActive(false);
  auto& body = node.CreateChild("Body");
  // The body starts two title sizes below the page's top: with a titleSize of 40 that leaves 80
  // for the title.
  body.Rect() = RectTransform::Fill(0, theme.titleSize * 2, 0, 0);
  auto& column = body.AddComponent<engine::VerticalLayoutGroup>();
  column.SetPadding({theme.padding, theme.padding, 0, theme.padding});
  column.SetSpacing(spacing);
  // Children keep their own heights, and spare room goes to the one with a flexible height: the
  // feed on the stream page, the story holder on the stories page.
  column.SetChildForceExpandHeight(false);
  return body;
}

Node& Section(Node& content, const std::string& name, const std::string& caption, const ui::Theme& theme) {
  auto& section = ui::AddColumn(content, name, theme, theme.spacing / 2);
  ui::AddText(section, "Caption", caption, ui::TitleStyle(theme));
  // BuildTile finds this column by the name "Tiles", so the two must change together. Caption and
  // tiles share the section node, and switching that node shows or hides both.
  ui::AddColumn(section, "Tiles", theme, theme.spacing);
  section.SetActive(false);
  return section;
}

// The list must come from Section: its "Tiles" child is used without a null check. The kind picks
// the state text and whether it is drawn in the live colour; the tile's own data is filled in
// later through the controller.
StreamTileController& BuildTile(Node& list, StreamsPageRequest::Section kind, const ui::Theme& theme) {
  auto& tile = ui::AddPanel(*list.Find("Tiles"), "Stream", Free(), theme.surface, theme.cornerRadius);
  auto& row = tile.AddComponent<engine::HorizontalLayoutGroup>();
  row.SetPadding({theme.spacing, theme.spacing, theme.spacing, theme.spacing});
  row.SetSpacing(theme.spacing);
  row.SetChildForceExpandWidth(false);
  row.SetChildForceExpandHeight(false);
  row.SetChildAlignment(engine::ChildAlignment::MiddleLeft);
  auto& controller = tile.AddComponent<StreamTileController>();
  auto& pic = ui::AddPanel(tile, "Picture", Free(), theme.secondary, 12);
  // 224 by 126 is 16:9, and the minimum height keeps the picture from being flattened beside short
  // texts.
  ui::SetLayoutSize(pic, 224, 126).SetMinHeight(126);
  auto& picture = pic.CreateChild("Image");
  picture.Rect() = RectTransform::Fill();
  controller.Image = &AddPicture(picture, 12, false);
  controller.Image->keepOnDisable = true;
  auto& texts = ui::AddColumn(tile, "Texts", theme, 6);
  // The flexible width of 1 gives the texts what the fixed picture leaves of the row.
  ui::SetLayoutSize(texts, -1, -1, 1);
  const char* state = kind == StreamsPageRequest::Section::Live       ? "В эфире"
                      : kind == StreamsPageRequest::Section::Upcoming ? "Скоро начнётся"
                                                                      : "Запись трансляции";
  auto& stateLabel = ui::AddText(texts, "State", state, ui::BodyStyle(theme).Bold());
  if (kind == StreamsPageRequest::Section::Live) stateLabel.SetColor(theme.live);
  controller.Date = &ui::AddText(texts, "Date", "", ui::CaptionStyle(theme));
  // The button sits on the tile's own node, so a tap anywhere on the tile counts, not just one on
  // a caption.
  auto& button = tile.AddComponent<engine::Button>();
  button.onClick.Listen(controller.Guard([c = &controller] { c->Click(); }));
  return controller;
}

// One comment of the feed.
StreamCommentLine& BuildCommentLine(Node& feed, const ui::Theme& theme) {
  // Counts on for as long as the program runs and is shared by all feeds, so line names do not
  // repeat when the page is opened again.
  static int serial = 0;
  auto& line = ui::AddPanel(feed, "Line" + std::to_string(++serial), Free(), theme.secondary, 12);
  auto& column = line.AddComponent<engine::VerticalLayoutGroup>();
  // This padding is part of the line's height in StreamCommentLine::MeasuredHeight, and
  // DeferUnseen subtracts its sides from the text's width. Both read it from the component, so it
  // can be changed here alone.
  column.SetPadding({theme.spacing, theme.spacing, 10, 10});
  column.SetChildForceExpandHeight(false);
  // No size is fixed here. Defer pins the height later through the line's LayoutElement, and
  // Undefer returns it to this same -1.
  ui::SetLayoutSize(line, -1, -1);
  auto& c = line.AddComponent<StreamCommentLine>();
  c.Text = &ui::AddText(line, "Text", "", ui::BodyStyle(theme));
  // The column gives the text its width: measuring the comment unwrapped would be wasted.
  ui::SetLayoutSize(c.Text->GetNode(), 0, -1, 1).SetMinWidth(0);
  return c;
}

}  // namespace

StreamsPageRequest& BuildStreamsPage(PageWithSubPages& page, const ui::Theme& theme) {
  Node& node = page.GetNode();
  auto& request = node.AddComponent<StreamsPageRequest>();
  Node* content = node.Find("Scroll/Content");
  // Without the list the request is still returned, but its labels, lists and tileTemplate stay
  // unset.
  if (!content) {
    engine::Log("[STREAM] the streams page has no list");
    return request;
  }
  auto& current = ui::AddColumn(*content, "Current", theme);
  request.currentStreamLabel = &ui::AddText(current, "CurrentStream", "", ui::BodyStyle(theme).Bold());
  auto& play = ui::AddButton(current, "PlayBtn", "Смотреть трансляцию", theme);
  ui::SetLayoutSize(play.GetNode(), -1, theme.buttonHeight).SetMinHeight(theme.buttonHeight);
  play.onClick.Listen(request.Guard([r = &request] { r->onOpenStream(); }));
  request.playButton = &play.GetNode();
  // Label and button are hidden separately, as they are siblings in a column that itself stays
  // active.
  request.currentStreamLabel->GetNode().SetActive(false);
  play.GetNode().SetActive(false);

  Node& live = Section(*content, "Live", "Сейчас в эфире", theme);
  Node& upcoming = Section(*content, "Upcoming", "Скоро", theme);
  Node& archive = Section(*content, "Archive", "Записи трансляций", theme);
  request.liveList = &live;
  request.upcomingList = &upcoming;
  request.archiveList = &archive;
  auto& empty = ui::AddEmptyState(*content, "Empty", "Загляните позже.", theme, "Трансляций пока нет.");
  empty.SetActive(false);
  request.emptyNotice = &empty;
  // The section decides both the list the tile goes into and the state it shows; any value other
  // than Live or Upcoming lands in the archive.
  request.tileTemplate = [&live, &upcoming, &archive,
                          &theme](StreamsPageRequest::Section s) -> StreamTileController& {
    Node& list = s == StreamsPageRequest::Section::Live       ? live
                 : s == StreamsPageRequest::Section::Upcoming ? upcoming
                                                              : archive;
    return BuildTile(list, s, theme);
  };
  return request;
}

StreamPageRequest& BuildStreamPage(PageWithSubPages& page, const ui::Theme& theme) {
  Node& node = page.GetNode();
  Node& body = ReplaceList(page, theme, theme.spacing);
  auto& request = node.AddComponent<StreamPageRequest>();
  auto& socket = node.AddComponent<WebSocketsServer>();
  // StreamPageRequest::OnEnable attaches its callbacks through this pointer and skips them when it
  // is null, so it has to be set by the time the page is enabled.
  request.socket = &socket;

  // The video keeps 16:9 of the column's width.
  auto& video = ui::AddPanel(body, "Video", Free(), engine::Color{0, 0, 0, 255}, theme.cornerRadius);
  // Worked out once for a page 720 wide. With a padding of 24 the column is 672 wide and the video
  // 672 * 9 / 16 = 378 high.
  const float videoWidth = 720 - 2 * theme.padding;
  ui::SetLayoutSize(video, -1, videoWidth * 9 / 16).SetMinHeight(videoWidth * 9 / 16);
  auto& picture = video.CreateChild("Picture");
  picture.Rect() = RectTransform::Fill();
  // The aspect is preserved, so a stream of another shape leaves parts of the black panel visible
  // beside it.
  auto& videoLoader = AddPicture(picture, theme.cornerRadius, true);
  videoLoader.keepOnDisable = false;
  auto& player = picture.AddComponent<StreamVideoPlayer>();
  player.loader = &videoLoader;
  request.player = &player;
  // The spinner's parent is the panel, not the picture that carries the loader and the player, so
  // making and destroying it leaves both alone.
  request.videoArea = &video;
  request.spinnerTemplate = [&theme](Node& parent) -> Node& {
    return ui::BuildLoadingIndicator(parent, theme);
  };

  auto& info = ui::AddRow(body, "Info", theme);
  if (auto* row = info.GetComponent<engine::HorizontalLayoutGroup>()) {
    row->SetChildAlignment(engine::ChildAlignment::MiddleLeft);
    row->SetChildForceExpandHeight(false);
  }
  // A flexible height of 0 here and on the button row leaves the column's spare height to the
  // feed.
  ui::SetLayoutSize(info, -1, 88).SetFlexibleHeight(0);
  auto& avatar = info.CreateChild("Avatar");
  avatar.Rect() = Free();
  ui::SetLayoutSize(avatar, 80, 80).SetMinHeight(80);
  // A corner radius of 40 on a box of 80 by 80 makes the avatar round.
  request.streamerImage = &AddPicture(avatar, 40, false);
  auto& texts = ui::AddColumn(info, "Texts", theme, 4);
  ui::SetLayoutSize(texts, -1, -1, 1);
  request.streamerName = &ui::AddText(texts, "Name", "Имя", ui::BodyStyle(theme).Bold());
  auto& status = ui::AddRow(texts, "Status", theme, theme.spacing / 2);
  auto& liveMark =
      ui::AddText(status, "Live", "● В ЭФИРЕ", ui::CaptionStyle(theme).Color(theme.live).Bold().NoWrap());
  // InitContent shows the mark once the server has answered for the stream.
  liveMark.GetNode().SetActive(false);
  request.statusMarker = &liveMark.GetNode();
  ui::AddText(status, "ViewersCaption", "Зрителей:", ui::CaptionStyle(theme).NoWrap());
  request.viewersCount =
      &ui::AddText(status, "Viewers", "0", ui::CaptionStyle(theme).Color(theme.text).NoWrap());

  auto& actions = ui::AddButtonRow(body, theme);
  actions.SetName("Actions");
  ui::SetLayoutSize(actions, -1, theme.buttonHeight).SetFlexibleHeight(0);
  // Its click is connected at the end of this function, because the comment popup it opens does
  // not exist yet.
  auto& write = ui::AddButton(actions, "WriteBtn", "Написать", theme);
  auto& refresh = ui::AddButton(actions, "RefreshBtn", "Обновить видео", theme, false);
  refresh.onClick.Listen(request.Guard([r = &request] { r->Refresh(); }));

  auto& noStream =
      ui::AddText(body, "NoStream", "Трансляция сейчас недоступна. Выберите другую в списке трансляций.",
                  ui::BodyStyle(theme).Color(theme.textMuted));
  noStream.GetNode().SetActive(false);
  // The request does not know the notice; it fires one of two events. OnNoStream brings the text
  // up, and a reply handled by InitContent takes it away.
  request.OnNoActiveStreams.Listen(request.Guard([n = &noStream.GetNode()] { n->SetActive(true); }));
  request.OnActiveStreams.Listen(request.Guard([n = &noStream.GetNode()] { n->SetActive(false); }));

  // The feed takes the rest of the column and scrolls; the newest comment is at its end.
  auto& feed = body.CreateChild("Feed");
  feed.Rect() = Free();
  // The feed asks for 120 and grows into whatever the rows above leave. Its final height is the
  // view DeferUnseen compares the new lines with.
  ui::SetLayoutSize(feed, -1, 120).SetFlexibleHeight(1);
  feed.AddComponent<engine::Image>().SetFillHidden(true);
  // Cuts off the lines that reach beyond the feed, as the content is usually taller than its
  // window.
  feed.AddComponent<engine::RectMask>();
  auto& feedContent = feed.CreateChild("Content");
  // The content starts with no height, and the fitter below sets it from the lines, which gives
  // the scroll its range. Deferred lines count with their estimated height.
  feedContent.Rect() = ui::TopBar(0);
  auto& feedColumn = feedContent.AddComponent<engine::VerticalLayoutGroup>();
  // DeferUnseen adds this spacing to each measured line when it works out how many fill the
  // window.
  feedColumn.SetSpacing(8);
  feedColumn.SetPadding({0, 0, 0, theme.padding});
  feedColumn.SetChildForceExpandHeight(false);
  feedContent.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
      engine::ContentSizeFitter::FitMode::PreferredSize);
  auto& scroll = feed.AddComponent<engine::ScrollRect>();
  scroll.SetContent(&feedContent);
  scroll.SetHorizontal(false);
  request.feedScroll = &scroll;
  // Runs when the feed still has fewer than maxLines lines; after that ShowPending reuses the
  // oldest line instead.
  request.lineTemplate = [&feedContent, &theme]() -> StreamCommentLine& {
    return BuildCommentLine(feedContent, theme);
  };

  // The comment sheet over the page's bottom.
  auto& sheet = OutOfLayout(node.CreateChild("CommentSheet"));
  sheet.Rect() = RectTransform::Fill();
  sheet.AddComponent<engine::Image>(theme.scrim);
  // The button covers the whole sheet behind the card, so a tap on the dimmed area cancels just as
  // the cancel button does.
  auto& cancelScrim = sheet.AddComponent<engine::Button>();
  auto& card = ui::AddCard(sheet, theme);
  ui::AddText(card, "Title", "Комментарий к трансляции", ui::TitleStyle(theme));
  // The popup sits on the sheet's own node, and since it shows and hides its own node, scrim and
  // card come and go together.
  auto& popup = sheet.AddComponent<StreamCommentPopupController>();
  popup.Input = &AddInput(card, "Input", "Ваш комментарий", theme);
  auto& buttons = ui::AddButtonRow(card, theme);
  auto& cancel = ui::AddButton(buttons, "CancelBtn", "Отмена", theme, false);
  auto& send = ui::AddButton(buttons, "SendBtn", "Отправить", theme);
  popup.SendBtn = &send;
  send.onClick.Listen(popup.Guard([p = &popup] { p->Send(); }));
  cancel.onClick.Listen(popup.Guard([p = &popup] { p->CancelMessage(); }));
  cancelScrim.onClick.Listen(popup.Guard([p = &popup] { p->CancelMessage(); }));
  // Send and CancelMessage both end by firing OnHide, and this listener turns that into hiding the
  // sheet at once.
  popup.OnHide.Listen(popup.Guard([p = &popup] { p->HideAnimatorEvent(); }));
  sheet.SetActive(false);
  // StreamPageRequest sets the popup's onSend through this pointer, which is how a written comment
  // gets to the socket.
  request.commentPopup = &popup;
  write.onClick.Listen(popup.Guard([p = &popup] { p->Show(); }));
  return request;
}

StoriesController& BuildStoriesPage(PageWithSubPages& page, const ui::Theme& theme) {
  Node& node = page.GetNode();
  Node& body = ReplaceList(page, theme, theme.spacing / 2);
  auto& stories = node.AddComponent<StoriesController>();

  auto& timeline = ui::AddRow(body, "Timeline", theme, 6);
  ui::SetLayoutSize(timeline, -1, 8).SetFlexibleHeight(0);
  // Together with the flexible width of 1 on each segment this shares the bar evenly: four stories
  // get a quarter each, less the gaps.
  if (auto* row = timeline.GetComponent<engine::HorizontalLayoutGroup>()) row->SetChildForceExpandWidth(true);
  stories.timeLineTemplate = [&timeline, &theme]() -> TimeLineStoryController& {
    auto& segment = ui::AddPanel(timeline, "Segment", Free(), theme.secondary, 4);
    ui::SetLayoutSize(segment, 10, 8, 1);
    // The segment is the unfilled track and this panel the filled part. It starts over the full
    // track; its width then follows TimeLineStoryController's scale.
    auto& bar = ui::AddPanel(segment, "Line", RectTransform::Fill(), theme.primary, 4);
    auto& t = segment.AddComponent<TimeLineStoryController>();
    t.line = &bar;
    // The new segment is already among the children, so subtracting one gives its index from zero:
    // the third is "Segment2".
    segment.SetName("Segment" + std::to_string(timeline.Children().size() - 1));
    return t;
  };

  auto& holder = body.CreateChild("Stories");
  holder.Rect() = Free();
  // The stories take the height left between the timeline and the close button.
  ui::SetLayoutSize(holder, -1, 200).SetFlexibleHeight(1);
  auto& close = ui::AddButton(body, "CloseBtn", "Закрыть истории", theme, false);
  ui::SetLayoutSize(close.GetNode(), -1, theme.buttonHeight).SetMinHeight(theme.buttonHeight);

  // Stories made here all fill the same holder and so lie on top of one another; they are meant to
  // be active one at a time. The pointer s lets a story's tap zones steer the page's flow.
  stories.storyTemplate = [&holder, &theme, s = &stories]() -> StoryController& {
    auto& story = ui::AddPanel(holder, "Story", RectTransform::Fill(), engine::Color{20, 16, 30, 255},
                               theme.cornerRadius);
    auto& controller = story.AddComponent<StoryController>();
    // The picture above, the link and the quiz below it, so no control lies over another.
    auto& storyColumn = story.AddComponent<engine::VerticalLayoutGroup>();
    storyColumn.SetChildForceExpandHeight(false);
    auto& media = story.CreateChild("Media");
    media.Rect() = Free();
    // The media takes what the overlay leaves, so a story with a quiz has a smaller picture than
    // one without.
    ui::SetLayoutSize(media, -1, 200).SetFlexibleHeight(1);
    auto& picture = media.CreateChild("Picture");
    picture.Rect() = RectTransform::Fill();
    controller.imageLoader = &AddPicture(picture, theme.cornerRadius, true);
    controller.imageLoader->keepOnDisable = true;
    // Taps: the left third goes back, the rest forward; holding pauses.
    auto zone = [&media, s](const char* name, float from, float to, bool next) {
      auto& z = media.CreateChild(name);
      RectTransform r = RectTransform::Fill();
      // Only the horizontal anchors change, so a zone keeps the full height of the media. On a
      // width of 720 the left zone is 240 wide and the right one 480.
      r.anchorMin.x = from;
      r.anchorMax.x = to;
      z.Rect() = r;
      z.AddComponent<engine::Image>().SetFillHidden(true);
      auto& b = z.AddComponent<engine::Button>();
      // Press and release fire for short taps too, so a tap pauses the story while the finger is
      // down and then moves to another story.
      b.onPress.Listen(s->Guard([s] { s->PauseStory(true); }));
      b.onRelease.Listen(s->Guard([s] { s->PauseStory(false); }));
      b.onClick.Listen(s->Guard([s, next] { next ? s->NextStory() : s->PrevStory(); }));
    };
    // Both zones are children of the media node, so they end where the overlay begins and do not
    // take taps meant for the link or the quiz.
    zone("PrevZone", 0, 1.0f / 3, false);
    zone("NextZone", 1.0f / 3, 1, true);

    auto& overlay = story.CreateChild("Overlay");
    overlay.Rect() = Free();
    auto& column = overlay.AddComponent<engine::VerticalLayoutGroup>();
    column.SetPadding({theme.spacing, theme.spacing, theme.spacing, theme.spacing});
    column.SetSpacing(theme.spacing);
    column.SetChildForceExpandHeight(false);
    // No flexible height: the overlay is as tall as its contents, and the media gets the rest.
    ui::SetLayoutSize(overlay, -1, -1).SetFlexibleHeight(0);

    auto& buttonBlock = ui::AddColumn(overlay, "ButtonBlock", theme);
    auto& link = ui::AddButton(buttonBlock, "LinkBtn", "Подробнее", theme);
    ui::SetLayoutSize(link.GetNode(), -1, theme.buttonHeight).SetMinHeight(theme.buttonHeight);
    link.onClick.Listen(controller.Guard([c = &controller] { c->OnLinkButton(); }));
    controller.ButtonBlock = &buttonBlock;
    controller.LinkButton = &link;
    // A story need not have a link, so the block stays hidden until one is to be shown.
    buttonBlock.SetActive(false);

    auto& quizNode = ui::AddPanel(overlay, "Quiz", Free(), theme.surface, theme.cornerRadius);
    auto& quizColumn = quizNode.AddComponent<engine::VerticalLayoutGroup>();
    quizColumn.SetPadding({theme.padding, theme.padding, theme.padding, theme.padding});
    quizColumn.SetSpacing(theme.spacing);
    quizColumn.SetChildForceExpandHeight(false);
    auto& quiz = quizNode.AddComponent<QuizController>();
    // The question block is the quiz's own node, so switching it affects the answers, the input
    // and the thanks as well.
    quiz.QuestionBlock = &quizNode;
    // A long question scrolls in what the answers leave of the story.
    quiz.QuestionText = &ui::AddScrollText(quizNode, "Question", "", ui::BodyStyle(theme).Bold());
    auto& answers = ui::AddButtonRow(quizNode, theme);
    answers.SetName("Answers");
    // The captions are empty at this point and arrive with the story's data, so the buttons are
    // set up to adapt to whatever text comes.
    auto& left = ui::FitButtonToCaption(ui::AddButton(answers, "LeftBtn", "", theme, false), theme);
    auto& right = ui::FitButtonToCaption(ui::AddButton(answers, "RightBtn", "", theme, false), theme);
    left.onClick.Listen(quiz.Guard([q = &quiz] { q->LeftClick(); }));
    right.onClick.Listen(quiz.Guard([q = &quiz] { q->RightClick(); }));
    quiz.AnswerButtonsBlock = &answers;
    quiz.LeftButton = &left.GetNode();
    quiz.RightButton = &right.GetNode();
    // The label is looked up by its node name; if there is none, the quiz gets a null pointer here
    // instead of a crash while building.
    quiz.LeftButtonText =
        left.GetNode().Find("Text") ? left.GetNode().Find("Text")->GetComponent<engine::Label>() : nullptr;
    quiz.RightButtonText =
        right.GetNode().Find("Text") ? right.GetNode().Find("Text")->GetComponent<engine::Label>() : nullptr;
    auto& custom = ui::AddColumn(quizNode, "Custom", theme, theme.spacing / 2);
    quiz.CommentMessage = &AddInput(custom, "Input", "Свой ответ", theme);
    auto& sendAnswer = ui::AddButton(custom, "SendBtn", "Отправить ответ", theme);
    ui::SetLayoutSize(sendAnswer.GetNode(), -1, theme.buttonHeight).SetMinHeight(theme.buttonHeight);
    sendAnswer.onClick.Listen(quiz.Guard([q = &quiz] { q->Send(); }));
    quiz.button = &sendAnswer;
    // Input and send button share this column, so a quiz without a free answer can hide both in
    // one step.
    quiz.CustomAnswerBlock = &custom;
    auto& succeed = ui::AddText(quizNode, "Succeed", "Спасибо за ответ!",
                                ui::BodyStyle(theme).Bold().Color(theme.primary));
    quiz.SucceedBlock = &succeed.GetNode();
    // The thanks and the quiz are hidden separately: showing the quiz must not bring up the thanks
    // before an answer has been sent.
    succeed.GetNode().SetActive(false);
    quizNode.SetActive(false);
    controller.quizController = &quiz;
    return controller;
  };
  return stories;
}

}  // namespace lumora
