// The profile page (UserAccount): the signed-in user's data, the edit form with its pickers,
// the first photos, sign-out, account deletion and the comments on the profile.
#include "account/profile_page.h"

#include <memory>

#include "account/my_info_request.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/pickers.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::InputField;
using engine::Node;
using engine::RectTransform;

// The InputField component sits on the row, while its visible box is a child named Entry.
// GetNode() of the returned field is therefore the row, and a button added to it stands beside the
// box.
InputField& Field(Node& parent, const std::string& name, const std::string& placeholder,
                  const ui::Theme& theme) {
  auto& node = ui::AddRow(parent, name, theme);
  ui::SetLayoutSize(node, -1, theme.buttonHeight);
  auto& entry = ui::AddPanel(node, "Entry", RectTransform{}, theme.surface, theme.cornerRadius);
  entry.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  // The flexible width lets the box take what the row has left, for instance next to the paste
  // button.
  ui::SetLayoutSize(entry, -1, theme.buttonHeight, 1);
  auto& field = ui::AddFieldLabels(node.AddComponent<InputField>(), entry, placeholder, theme);
  field.SetCharacterLimit(64);
  return field;
}

// "Caption: value" where the value label has the reply key's name, so the label rules fill it.
engine::Label& InfoLine(Node& parent, const std::string& key, const std::string& caption,
                        const ui::Theme& theme) {
  // The column gets the key with "Line" added, so the bare key names the value label alone.
  auto& row = ui::AddColumn(parent, key + "Line", theme, 4);
  ui::AddText(row, "Caption", caption, ui::CaptionStyle(theme));
  return ui::AddText(row, key, "", ui::BodyStyle(theme));
}

engine::Button& Btn(Node& parent, const std::string& name, const std::string& caption, const ui::Theme& theme,
                    bool primary = true) {
  return ui::AddButton(parent, name, caption, theme, primary);
}

}  // namespace

// Builds the whole page once, handing each node and picker to MyInfoRequest by pointer, and leaves
// the loading of data to the show events at the end. The callbacks keep pointers to the links, the
// hub and the theme, so these must outlive the page.
void BuildProfilePage(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  PageWithSubPages& page = parts.Page(PageBase::ScreenType::UserAccount, "Личный кабинет");
  Node& pageNode = page.GetNode();
  // Looked up before any component is added, so a page without its list is left untouched.
  Node* content = pageNode.Find("Scroll/Content");
  if (!content) {
    engine::Log("[LOG][USER INFO REQUEST] the profile page has no list");
    return;
  }
  auto& request = pageNode.AddComponent<MyInfoRequest>();
  auto& lists = pageNode.AddComponent<CitiesAndHobbyInfoReq>();
  request.PickersData = &lists;
  // The whole list is the root, so a label added anywhere below it is filled as soon as its name
  // is a key of the reply.
  request.labelsRoot = content;
  SceneLinks* links = &parts.links;
  UIController* hub = &parts.hub;
  auto* req = &request;

  // ---- not fully registered
  auto& need = ui::AddColumn(*content, "NeedRegister", theme);
  ui::AddText(need, "Text", "Заполните профиль, чтобы пользоваться личным кабинетом", ui::BodyStyle(theme));
  Btn(need, "FinishBtn", "Заполнить профиль", theme).onClick.Listen(request.Guard([links] {
    links->finishRegistration();
  }));
  request.NeedRegisterContent = &need;

  auto& data = ui::AddColumn(*content, "UserData", theme);
  request.UserDataContent = &data;

  // ---- the head: photo, name, ids
  auto& head = ui::AddRow(data, "Head", theme);
  head.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
  // The avatar over its change button; the name column beside them is the taller one.
  auto& avatarBlock = ui::AddColumn(head, "AvatarBlock", theme, 8);
  // The fixed 160 with no flexible share leaves the rest of the row to the names column, which has
  // a share of 1.
  ui::SetLayoutSize(avatarBlock, 160, -1, 0);
  // The radius of 80 is half of the side of 160, which makes the panel a circle; the picture
  // inside uses the same radius.
  auto& avatar = ui::AddPanel(avatarBlock, "Avatar", RectTransform{}, theme.secondary, 80);
  ui::SetLayoutSize(avatar, 160, 160, 0);
  auto& pic = avatar.CreateChild("Pic");
  pic.Rect() = RectTransform::Fill();
  pic.AddComponent<engine::Image>().SetCornerRadius(80);
  auto& picLoader = pic.AddComponent<ImageLoader>();
  picLoader.keepOnDisable = true;
  request.Pic = &picLoader;
  // The avatar is changed by tapping it or the button beside it (the cropper, then set_photo).
  auto changeAvatar =
      request.Guard([links, req] { links->uploadAvatar(req->Guard([req] { req->ReLoadPhoto(); })); });
  // Both tap targets share one handler. After the upload it calls ReLoadPhoto rather than
  // RequestData, so the reply changes the picture without closing an open edit form.
  avatar.AddComponent<engine::Button>().onClick.Listen(changeAvatar);
  auto& avatarBtn = Btn(avatarBlock, "AvatarBtn", "Сменить фото", theme, false);
  ui::SetLayoutSize(avatarBtn.GetNode(), 160, 56, 0).SetMinHeight(56);
  if (Node* caption = avatarBtn.GetNode().Find("Text"))
    if (auto* label = caption->GetComponent<engine::Label>()) label->SetFontSize(theme.captionSize);
  avatarBtn.onClick.Listen(changeAvatar);
  auto& names = ui::AddColumn(head, "Names", theme, 6);
  ui::SetLayoutSize(names, 0, -1, 1);
  // Filled by pointer, not by the key rule, because it joins three values of the reply.
  request.UserNameText = &ui::AddText(names, "UserNameText", "", ui::TitleStyle(theme));
  request.UserID = &ui::AddText(names, "UserID", "", ui::CaptionStyle(theme));
  request.RegistrationPhone = &ui::AddText(names, "RegistrationPhone", "", ui::BodyStyle(theme));
  request.RegistrationId = &ui::AddText(names, "RegistrationId", "", ui::CaptionStyle(theme));

  // ---- counters, each label named by its reply key
  auto& counters = ui::AddRow(data, "Counters", theme);
  struct Counter {
    const char* key;
    const char* caption;
  };
  // Each key serves as the label's name, and "0" stands there until a reply is shown. ShowProfile
  // checks the same four keys, so a counter added or renamed here needs the matching change there.
  for (Counter c : {Counter{"plays_count", "Розыгрыши"}, Counter{"subscriptions_count", "Подписки"},
                    Counter{"subscribers_count", "Подписчики"}, Counter{"good_deals_count", "Добрые дела"}}) {
    auto& cell = ui::AddColumn(counters, std::string(c.key) + "Cell", theme, 4);
    ui::SetLayoutSize(cell, 0, -1, 1);
    ui::AddText(cell, c.key, "0", ui::TitleStyle(theme).Align(engine::HAlign::Center));
    ui::AddText(cell, "Caption", c.caption, ui::CaptionStyle(theme).Align(engine::HAlign::Center));
  }

  // ---- the data as shown
  auto& fields = ui::AddColumn(data, "TextFields", theme);
  request.TextFields = &fields;
  InfoLine(fields, "sex", "Пол", theme);
  InfoLine(fields, "birthday", "Дата рождения", theme);
  // The reply carries ids for city, job and hobbies, so these three lines are not named by a reply
  // key; InitFields writes their texts through the pointers.
  request.CityText = &InfoLine(fields, "CityText", "Город", theme);
  request.JobText = &InfoLine(fields, "JobText", "Сфера деятельности", theme);
  request.HobbyText = &InfoLine(fields, "HobbyText", "Увлечения", theme);
  InfoLine(fields, "instagram", "Instagram", theme);
  Btn(fields, "EditBtn", "Редактировать", theme).onClick.Listen(request.Guard([req] {
    req->ShowEditData();
  }));

  // ---- the edit form; the pickers slide over the page
  auto& edit = ui::AddColumn(data, "EditableText", theme);
  request.EditableText = &edit;
  request.InputUserSername = &Field(edit, "Surname", "Фамилия", theme);
  request.InputUserName = &Field(edit, "Name", "Имя", theme);
  request.InputUserMiddle = &Field(edit, "MiddleName", "Отчество", theme);
  auto& insta = Field(edit, "Instagram", "Instagram", theme);
  request.InputInstagram = &insta;
  // The parent is the field's row, so the button is laid out to the right of the entry box.
  auto& paste = Btn(insta.GetNode(), "PasteBtn", "Вставить", theme, false);
  ui::SetLayoutSize(paste.GetNode(), 170, theme.buttonHeight, 0);
  paste.onClick.Listen(request.Guard([req] { req->PastInstagram(); }));

  auto& gender = ui::AddRow(edit, "Gender", theme);
  auto& group = gender.AddComponent<engine::ToggleGroup>();
  // Index 0 is male and 1 female in all three arrays, and the pointers handed to the request below
  // rely on that order.
  engine::Toggle* toggles[2] = {};
  const char* genderNames[] = {"GenderMale", "GenderFemale"};
  const char* genderCaptions[] = {"Мужской", "Женский"};
  for (int i = 0; i < 2; ++i) {
    auto& node =
        ui::AddRow(gender, genderNames[i], theme, theme.spacing, {theme.padding, theme.padding, 0, 0});
    auto& rowLayout = *node.GetComponent<engine::HorizontalLayoutGroup>();
    rowLayout.SetChildAlignment(engine::ChildAlignment::MiddleLeft);
    rowLayout.SetChildForceExpandHeight(false);
    ui::SetLayoutSize(node, 0, theme.buttonHeight, 1);
    node.AddComponent<engine::Image>(theme.secondary).SetCornerRadius(theme.cornerRadius);
    auto& toggle = node.AddComponent<engine::Toggle>();
    // A side of 36 with a radius of 18 makes the mark round. The minimum width set below keeps the
    // row from squeezing it.
    auto& check = ui::AddPanel(node, "Check", ui::Centered(36, 36), theme.primary, 18);
    ui::SetLayoutSize(check, 36, 36).SetMinWidth(36);
    toggle.SetCheckmark(&check);
    auto& caption =
        ui::AddText(node, "Text", genderCaptions[i], ui::BodyStyle(theme).Color(theme.onSecondary));
    ui::SetLayoutSize(caption.GetNode(), 0, -1, 1);
    // The shared group ties the two toggles together, so choosing one switches the other off.
    toggle.SetGroup(&group);
    toggles[i] = &toggle;
  }
  request.GenderMale = toggles[0];
  request.GenderFemale = toggles[1];

  // The pickers are children of the page, not of the form, so their panels are neither laid out
  // nor scrolled with the list.
  auto& day = ui::BuildPicker(pageNode, "Day", DayPickerData(), theme);
  auto& month = ui::BuildPicker(pageNode, "Month", MonthPickerData(), theme);
  auto& year = ui::BuildPicker(pageNode, "Year", YearPickerData(), theme);
  year.startWithPos = 40;
  auto& date = ui::AddRow(edit, "Date", theme);
  int i = 0;
  for (auto* p : {&day, &month, &year}) {
    static const char* kNames[] = {"DayBtn", "MonthBtn", "YearBtn"};
    // The names follow the order of the loop's pickers. Width 0 with a share of 1 splits the row
    // evenly among the three buttons.
    ui::SetLayoutSize(ui::BuildPickerButton(date, kNames[i], *p, theme).GetNode(), 0, theme.buttonHeight, 1);
    ++i;
  }
  request.dayPicker = &day;
  request.monthPicker = &month;
  request.yearPicker = &year;
  // City and job start with a title line alone; the loaded lists bring the real entries.
  auto& city = ui::BuildPicker(pageNode, "City", {{"Город", "0"}}, theme);
  ui::BuildPickerButton(edit, "CityBtn", city, theme);
  auto& job = ui::BuildPicker(pageNode, "Job", {{"Сфера деятельности", "0"}}, theme);
  // The label inside the button becomes EditJob, which InitFields attaches to the picker if it has
  // no outside label yet.
  request.EditJob = ui::BuildPickerButton(edit, "JobBtn", job, theme).Text;
  auto& hobbies = ui::BuildMultiSelect(pageNode, "Hobby", {}, theme);
  {
    // Five chosen hobbies take more than a line: the button grows with its text.
    const float inset = (theme.buttonHeight - theme.bodySize * 1.3f) / 2;
    auto& node = ui::AddColumn(edit, "HobbyBtn", theme, 0, {theme.padding, theme.padding, inset, inset});
    auto& back = node.AddComponent<engine::Image>(theme.surface);
    back.SetCornerRadius(theme.cornerRadius);
    back.SetBorder(theme.textMuted, 2);
    // A minimum instead of a fixed height: one line looks like the other buttons, and more lines
    // can push the node taller.
    node.AddComponent<engine::LayoutElement>().SetMinHeight(theme.buttonHeight);
    auto& button = node.AddComponent<engine::Button>();
    auto& label = ui::AddText(node, "Text", "Увлечения (до 5)", ui::BodyStyle(theme));
    request.EditHobby = &label;
    auto* h = &hobbies;
    button.onClick.Listen(request.Guard([h] { h->Show(); }));
    // The same label is EditHobby, so the panel and InitFields write to one place.
    hobbies.SetOutSideText(&label);
  }
  request.cityPicker = &city;
  request.jobPicker = &job;
  request.hobbyPicker = &hobbies;
  // The request and the list loader share the same pickers: the loader supplies the entries and
  // InitFields chooses among them by id.
  lists.citiesPicker = &city;
  lists.jobsPicker = &job;
  lists.hobbiesPicker = &hobbies;
  // The lists may answer after the profile: the fields are filled from whichever comes last.
  lists.SceneEventsGroup.OnServerAswered.Listen(request.Guard([req] { req->InitFields(); }));

  // A field filled while the form was hidden fitted its text to a width it never had.
  request.OnShowEditFields.Listen(request.Guard([&edit, content] {
    // The layout must come first, as the caret call below makes each field work with its real
    // width. The caret is put back where it already was.
    engine::UiLayout::Rebuild(*content);
    std::vector<InputField*> inputs;
    edit.GetComponentsInChildren<InputField>(inputs, true);
    for (auto* f : inputs) f->SetCaretPosition(f->CaretPosition());
  }));

  // Back from the long form, the data it changed is at the top. Every reply hides the form too:
  // only a form that was open moves the page.
  auto* scroll =
      pageNode.Find("Scroll") ? pageNode.Find("Scroll")->GetComponent<engine::ScrollRect>() : nullptr;
  // Shared by the two listeners below and kept alive by them after this function returns.
  auto editing = std::make_shared<bool>(false);
  request.OnShowEditFields.Listen(request.Guard([editing] { *editing = true; }));
  request.OnHideEditFields.Listen(request.Guard([scroll, content, editing] {
    // ShowNormalFields raises the hide event on every full profile reply, so without this test a
    // refresh would throw a reader back to the top.
    if (!*editing || !scroll) return;
    *editing = false;
    // Hiding the form shortens the list, so its height is settled before the scroll position is
    // set; 1 is the top.
    engine::UiLayout::Rebuild(*content);
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(1);
  }));

  auto& editButtons = ui::AddButtonRow(edit, theme);
  Btn(editButtons, "CancelBtn", "Отмена", theme, false).onClick.Listen(request.Guard([req] {
    req->ShowNormalFields();
  }));
  auto& save = Btn(editButtons, "SaveBtn", "Сохранить", theme);
  save.onClick.Listen(request.Guard([req] { req->SaveData(); }));
  // Hidden only after its parts are built and handed over, so the page opens with the data view.
  edit.SetActive(false);

  // ---- the first photos
  ui::AddText(data, "PhotosTitle", "Мои фото", ui::TitleStyle(theme));
  auto& photoRow = ui::AddRow(data, "PhotoContainer", theme);
  ui::SetLayoutSize(photoRow, -1, 200);
  auto& noPhotos = ui::AddText(data, "NoPhotos", "Фотографий пока нет", ui::CaptionStyle(theme));
  auto& more = Btn(data, "ShowMorePhotoButton", "Все фото", theme, false);
  Btn(data, "PhotoWallBtn", "Фотостена", theme, false).onClick.Listen(request.Guard([hub] {
    hub->ShowPage(PageBase::ScreenType::PhotoWall, false);
  }));
  // An added photo needs the full reload, since a photo-only reply does not touch the photo list.
  Btn(data, "AddPhotoBtn", "Добавить фото", theme, false).onClick.Listen(request.Guard([links, req] {
    links->uploadPhoto(req->Guard([req] { req->ReloadData(); }));
  }));
  const ui::Theme* th = &theme;
  // The photos as the gallery and the photo page take them; a deletion there shows here at once
  // and the profile is asked again.
  auto galleryArgs = [req] {
    // Read at the moment of the tap, so the gallery gets the complete current list, not just the
    // photos in the row.
    Json photos = Json::array();
    for (const auto& p : req->addedPhotos) photos.push_back(Json{{"id", p.id}, {"url", p.url}});
    return photos;
  };
  auto onDelete = [req](const std::string& id) {
    // The local removal has to update the row itself: the reply to ReLoadPhoto refreshes the
    // avatar and leaves addedPhotos alone.
    req->OnDeletePhoto(id);
    req->ReLoadPhoto();
  };
  more.onClick.Listen(request.Guard([req, links, galleryArgs, onDelete] {
    links->openGallery(Server::UserId(), galleryArgs(), req->Guard(onDelete));
  }));
  // Called after each full reply and each deletion, and rebuilds the row from nothing. The
  // captured nodes belong to this page, as does the request that holds the function.
  request.showPhotos = [links, th, req, galleryArgs, onDelete, &photoRow, &noPhotos, &more](
                           const std::vector<MyInfoRequest::Photo>& shown, bool hasMore) {
    // The nodes are collected first, so the child list is not changed while it is being walked.
    // Children already waiting to be destroyed can still be in it and are skipped.
    std::vector<Node*> old;
    for (auto& child : photoRow.Children())
      if (!child->IsDestroyPending()) old.push_back(child.get());
    for (Node* n : old) n->Destroy();
    for (const auto& photo : shown) {
      auto& cell =
          ui::AddPanel(photoRow, "Photo" + photo.id, RectTransform{}, th->secondary, th->cornerRadius);
      ui::SetLayoutSize(cell, 200, 200, 0);
      cell.GetComponent<engine::Image>()->SetPreserveAspect(true);
      links->loadPicture(cell, photo.url);
      // The id is copied into the handler, because photo refers to an element of the caller's
      // vector, which is gone by the time of a tap.
      cell.AddComponent<engine::Button>().onClick.Listen(
          req->Guard([req, links, galleryArgs, onDelete, id = photo.id] {
            links->openGalleryPhoto(id, Server::UserId(), galleryArgs(), req->Guard(onDelete));
          }));
    }
    // The row and the notice are opposites, so an empty row does not hold its 200 units of height.
    photoRow.SetActive(!shown.empty());
    noPhotos.GetNode().SetActive(shown.empty());
    more.GetNode().SetActive(hasMore);
  };
  // Until the first reply the page stands as if it had no photos: the notice is visible, the row
  // and the more button are not.
  photoRow.SetActive(false);
  more.GetNode().SetActive(false);

  // ---- leaving
  auto& leave = ui::AddButtonRow(data, theme);
  ui::AddButton(leave, "LogoutBtn", "Выйти", theme, ui::ButtonRole::Destructive)
      .onClick.Listen(request.Guard([req] { req->Logout(); }));
  Btn(leave, "OptionsBtn", "Настройки", theme, false).onClick.Listen(request.Guard([req] {
    req->OptionClickDelete();
  }));

  // Later siblings are drawn on top, so the panels move behind everything else in the order and
  // open over the page. Another picker needs its panel name in this list.
  for (const char* n : {"DayPanel", "MonthPanel", "YearPanel", "CityPanel", "JobPanel", "HobbyPanel"})
    if (auto* panel = pageNode.Find(n)) panel->SetAsLastSibling();

  // Runs on every show. The frame and the comments are made only if they are not there yet, so
  // repeated visits do not add them twice.
  auto load = [req, links, &pageNode, &avatar] {
    if (!avatar.Find("Frame")) links->framePhoto(avatar);
    // The comments subsystem may be built after this one: its block joins on the first show.
    if (!req->comments) req->comments = links->attachComments(pageNode, req->commentType);
    // Chooses between the prompt and the data first. A user who is not fully registered gets the
    // prompt, and no profile request is sent.
    req->CheckRegistration();
    // Comes after the comments are attached, because ShowProfile opens them through that pointer
    // when the reply arrives.
    if (Server::IsUserHasFullyRegidtred()) req->RequestData();
  };
  page.OnShow.Listen(request.Guard(load));
  // Coming back from another page reloads as well, so changes made there are picked up.
  page.OnShowFromBack.Listen(request.Guard(load));
}

}  // namespace lumora
