// Sign-in, registration and recovery, the age question, and the own profile.
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "account/age_popup.h"
#include "account/countries_codes.h"
#include "account/login_controller.h"
#include "account/login_request.h"
#include "account/profile_page.h"
#include "account/recovery.h"
#include "account/registration_sub_page.h"
#include "account/sign_in_steps.h"
#include "core/app_data.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "ui/menus.h"
#include "ui/pickers.h"
#include "ui/scene_parts.h"
#include "ui/scroll_snap.h"
#include "ui/small_widgets.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::InputField;
using engine::Node;
using engine::RectTransform;

// Steps of the sign-in page, in the order they are collected.
constexpr const char* kPhone = "phone";
constexpr const char* kPassword = "password";
constexpr const char* kRegister = "register";
constexpr const char* kSms = "sms";
constexpr const char* kUserData = "userdata";
constexpr const char* kRecoveryPhone = "recovery_phone";
constexpr const char* kRecovery = "recovery";

constexpr float kCodeButtonWidth = 200;
constexpr float kSideButtonWidth = 170;

void RefitFields(Node& node) {
  if (auto* field = node.GetComponent<InputField>()) field->SetCaretPosition(field->CaretPosition());
  for (auto& child : node.Children()) RefitFields(*child);
}

struct Builder {
  const ui::Theme& theme;
  Node& page;
  Node* view = nullptr;  // the area below the title that the steps scroll in

  float Top() const { return theme.titleSize * 2; }

  engine::Label& Caption(Node& parent, const std::string& name, const std::string& text) {
    return ui::AddText(parent, name, text, ui::BodyStyle(theme).Align(engine::HAlign::Center));
  }

  // A field is a row: the bordered entry takes what its side buttons leave.
  InputField& Field(Node& parent, const std::string& name, const std::string& placeholder,
                    InputField::ContentType type) {
    auto& node = ui::AddRow(parent, name, theme);
    ui::SetLayoutSize(node, -1, theme.buttonHeight);
    auto& entry = ui::AddPanel(node, "Entry", RectTransform{}, theme.surface, theme.cornerRadius);
    entry.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
    ui::SetLayoutSize(entry, -1, theme.buttonHeight, 1);
    auto& field = ui::AddFieldLabels(node.AddComponent<InputField>(), entry, placeholder, theme);
    field.SetContentType(type);
    field.SetCharacterLimit(type == InputField::ContentType::Standard ? 64 : 32);
    return field;
  }

  // A button at the end of a field's row.
  engine::Button& SideButton(InputField& field, const std::string& name, const std::string& caption) {
    auto& b = ui::AddButton(field.GetNode(), name, caption, theme, false);
    ui::SetLayoutSize(b.GetNode(), kSideButtonWidth, theme.buttonHeight, 0);
    return b;
  }

  engine::Button& Btn(Node& parent, const std::string& name, const std::string& caption,
                      bool primary = true) {
    return ui::AddButton(parent, name, caption, theme, primary);
  }

  // A step: a column below the page's title that scrolls when it is taller than the page,
  // hidden until shown. The step is its own scroll content so its parts keep their paths.
  template <class T = SubPage>
  T& Step(const char* id) {
    if (!view) {
      view = &page.CreateChild("StepsView");
      view->Rect() = RectTransform::Fill(0, Top(), 0, 0);
    }
    auto& node = ui::AddColumn(page, id, theme, theme.padding,
                               {theme.padding, theme.padding, theme.padding, theme.padding});
    RectTransform r;
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 0};
    r.pivot = {0.5f, 0};
    r.anchoredPosition = {0, Top()};
    r.sizeDelta = {0, 0};
    node.Rect() = r;
    node.AddComponent<engine::Image>().SetFillHidden(true);  // a drag between the parts scrolls too
    auto& scroll = node.AddComponent<engine::ScrollRect>();
    scroll.SetContent(&node);
    scroll.SetViewport(view);
    scroll.SetHorizontal(false);
    node.SetActive(false);
    auto& step = node.AddComponent<T>(id);
    auto* sc = &scroll;
    float top = Top();
    step.OnShow.Listen(step.Guard([sc, top] {
      sc->StopMovement();
      Node& n = sc->GetNode();
      n.Rect().anchoredPosition.y = top;
      // A field filled while its step was hidden fitted its text to a width it never had.
      engine::UiLayout::Rebuild(n);
      RefitFields(n);
    }));
    return step;
  }

  // The number field of a step, led by the dialling code button (the flag and the code);
  // pressing the button opens the picker.
  InputField& PhoneField(Node& parent, LoginController& controller) {
    auto& number = Field(parent, "Number", "Номер телефона", InputField::ContentType::Digits);
    auto& node = ui::AddRow(number.GetNode(), "CountryBtn", theme, 14, {18, 8, 24, 24});
    node.SetAsFirstSibling();
    ui::SetLayoutSize(node, kCodeButtonWidth, theme.buttonHeight, 0);
    auto& back = node.AddComponent<engine::Image>(theme.surface);
    back.SetCornerRadius(theme.cornerRadius);
    back.SetBorder(theme.textMuted, 2);
    auto& button = node.AddComponent<engine::Button>();
    auto& flagNode = node.CreateChild("Flag");
    ui::SetLayoutSize(flagNode, 60, 40, 0);
    auto& flag = flagNode.AddComponent<engine::Image>();
    flag.SetPreserveAspect(true);
    flag.SetRaycastTarget(false);
    controller.flags.push_back(&flag);
    auto& code = ui::AddText(
        node, "Code", "", ui::BodyStyle(theme).NoWrap().Align(engine::HAlign::Left, engine::VAlign::Middle));
    ui::SetLayoutSize(code.GetNode(), -1, -1, 1);
    controller.CodeFieldTexts.push_back(&code);
    auto* c = &controller;
    button.onClick.Listen(controller.Guard([c] { c->ShowPicker(); }));
    return number;
  }
};

// Pictures of the app's resources ("Flags/ru" is assets/flags/ru.png), one texture each.
void InstallResourcePictures(engine::Renderer& renderer, const std::string& assetsDir) {
  LoginController::ShowResourcePicture = [&renderer, assetsDir](engine::Image& image,
                                                                const std::string& resource) {
    static std::map<std::string, engine::TextureResult> cache;
    auto slash = resource.find('/');
    std::string folder = resource.substr(0, slash),
                name = slash == std::string::npos ? "" : resource.substr(slash + 1);
    // The name comes from the back end: it may pick a picture, never a path.
    bool plain = folder == "Flags" && !name.empty() && name.size() <= 16;
    for (char ch : name)
      plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-');
    if (!plain) {
      engine::Logf("[LOG][CODE] no picture for \"{}\"", resource);
      image.ClearTexture();
      return;
    }
    auto it = cache.find(resource);
    if (it == cache.end()) {
      std::ifstream in(assetsDir + "/flags/" + name + ".png", std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      auto texture = bytes.empty() ? engine::TextureResult{} : renderer.CreateTextureFromBytes(bytes);
      if (!texture.ok()) engine::Logf("[LOG][CODE] the picture {} is missing", resource);
      it = cache.emplace(resource, texture).first;
    }
    if (!it->second.ok()) {
      image.ClearTexture();
      return;
    }
    image.SetTexture(it->second.id,
                     {static_cast<float>(it->second.width), static_cast<float>(it->second.height)});
  };
}

PickerDataController& DatePicker(Node& parent, const std::string& name, std::vector<PickerData> data,
                                 const ui::Theme& theme) {
  auto& picker = ui::BuildPicker(parent, name, std::move(data), theme);
  return picker;
}

void BuildAgePopup(SceneParts& parts) {
  const auto& theme = parts.theme;
  auto& node = parts.shell.popups->CreateChild("AgePopup");
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& popup = node.AddComponent<AgePopup>();
  node.SetActive(false);
  const float pad = theme.padding;
  auto& body = ui::AddColumn(node, "Body", theme, theme.padding, {pad, pad, pad + 6, pad});
  body.Rect() = ui::Centered(theme.popupWidth, 0);
  auto& card = body.AddComponent<engine::Image>(theme.surface);
  card.SetCornerRadius(theme.cornerRadius);
  card.SetBorder(theme.cardBorder, 2);  // the look of every popup card
  ui::AddText(body, "Title", "Сколько вам лет?", ui::TitleStyle(theme).Align(engine::HAlign::Center));
  ui::AddText(body, "Text", "Приложение доступно с 18 лет. Укажите дату рождения",
              ui::BodyStyle(theme).Align(engine::HAlign::Center));
  // Room for the three date buttons. They stay children of the body (scripts find them there)
  // and stand on the confirm button: everything below them has a fixed height, so anchoring to
  // the body's bottom keeps them in this row however long the texts above are.
  ui::SetLayoutSize(body.CreateChild("DateRow"), -1, theme.buttonHeight);
  auto& day = DatePicker(node, "Day", DayPickerData(), theme);
  auto& month = DatePicker(node, "Month", MonthPickerData(), theme);
  auto& year = DatePicker(node, "Year", YearPickerData(), theme);
  year.startWithPos = 40;  // 1990
  const float inner = theme.popupWidth - 2 * pad;
  const float share = (inner - 2 * theme.spacing) / 3;
  int i = 0;
  for (auto* p : {&day, &month, &year}) {
    static const char* kNames[] = {"DayBtn", "MonthBtn", "YearBtn"};
    auto& b = ui::BuildPickerButton(body, kNames[i], *p, theme);
    b.GetNode().GetComponent<engine::LayoutElement>()->SetIgnoreLayout(true);
    RectTransform r;
    r.anchorMin = r.anchorMax = {0, 1};
    r.pivot = {0, 1};
    r.anchoredPosition = {pad + static_cast<float>(i) * (share + theme.spacing),
                          -(pad + theme.buttonHeight + theme.padding)};
    r.sizeDelta = {share, theme.buttonHeight};
    b.GetNode().Rect() = r;
    ++i;
  }
  auto& confirm = ui::AddButton(body, "ConfirmBtn", "Подтвердить", theme);
  popup.pickerD = &day;
  popup.pickerM = &month;
  popup.pickerY = &year;
  popup.btn = &confirm;
  popup.Listen();
  auto* pp = &popup;
  confirm.onClick.Listen(popup.Guard([pp] { pp->CheckAge(); }));
}

}  // namespace

void BuildAccountModule(SceneParts& parts) {
  InstallResourcePictures(parts.ctx.renderer, parts.ctx.assetsDir);
  BuildAgePopup(parts);
  BuildProfilePage(parts);
  PageWithSubPages& login = parts.Page(PageBase::ScreenType::Login, "Вход");
  Node& page = login.GetNode();
  if (auto* scroll = page.Find("Scroll")) scroll->SetActive(false);  // the steps take its place
  const auto& theme = parts.theme;
  Builder b{theme, page};
  UIController& hub = parts.hub;
  using CT = InputField::ContentType;
  // Lives as long as the process: a restart builds a new sign-in page that fetches it again.
  static CountriesCodes countries;

  // Requests and the controller live on the page itself, so a request's loading indicator
  // (made under the request's node) covers the whole page.
  auto& loginRequest = page.AddComponent<LoginRequest>(&countries);
  auto& controller = page.AddComponent<LoginController>();
  controller.CountriesCodesHolder = &countries;
  controller.itemHeight = theme.pickerItemHeight;
  auto& phoneRequest = page.AddComponent<PhoneRequest>();
  phoneRequest.CountriesCodesHolder = &countries;
  auto& withPassword = page.AddComponent<LoginWithMailReq>();
  auto& registration = page.AddComponent<RegisterPhoneMailRequest>();
  registration.CountriesCodesHolder = &countries;
  auto& sms = page.AddComponent<SmsRequest>();
  auto& recoveryPhone = page.AddComponent<RecoverySendPhoneRequest>();
  auto& recovery = page.AddComponent<RecoverySmsRequest>();
  auto& lists = page.AddComponent<CitiesAndHobbyInfoReq>();
  loginRequest.LoginController = &controller;

  auto* L = &login;
  auto show = [L](const char* id) { return [L, id] { L->ShowSubPage(std::string(id)); }; };
  auto back = [L](const char* id) { return [L, id] { L->ShowSubPage(std::string(id), true); }; };
  auto addBack = [&](Node& step, std::function<void()> action) {
    b.Btn(step, "BackBtn", "Назад", false).onClick.Listen(login.Guard(std::move(action)));
  };

  // ---- phone
  auto& phoneStep = b.Step(kPhone);
  Node& phone = phoneStep.GetNode();
  b.Caption(phone, "Hint", "Войдите, чтобы участвовать в розыгрышах и получать призы");
  auto& number = b.PhoneField(phone, controller);
  controller.NumberFieldText = &number;
  phoneRequest.PhoneCode = controller.CodeFieldTexts.back();
  phoneRequest.PhoneNo = &number;
  auto* pr = &phoneRequest;
  auto& phoneNext = b.Btn(phone, "NextBtn", "Далее");
  phoneNext.onClick.Listen(phoneRequest.Guard([pr] { pr->CheckPhone(); }));
  account::LockWhileSending(phoneRequest, phoneNext);
  b.Btn(phone, "ForgotBtn", "Забыли пароль?", false).onClick.Listen(login.Guard(show(kRecoveryPhone)));
  auto* lr = &loginRequest;
  auto& guest = b.Btn(phone, "GuestBtn", "Войти как гость", false);
  guest.onClick.Listen(loginRequest.Guard([lr] {
    engine::Log("[LOG][LOGIN] guest sign-in");
    lr->GuestLogin();
  }));
  account::LockWhileSending(loginRequest, guest);

  // ---- password
  auto& passwordStep = b.Step(kPassword);
  Node& password = passwordStep.GetNode();
  auto& shownPhone = b.Caption(password, "Phone", "");
  auto& mail = b.Field(password, "Mail", "E-mail (необязательно)", CT::Email);
  auto& pass = b.Field(password, "Password", "Пароль", CT::Password);
  withPassword.LoginCode = controller.CodeFieldTexts.back();
  withPassword.LoginPhone = &number;
  withPassword.phone = &shownPhone;
  withPassword.mail = &mail;
  withPassword.pass = &pass;
  controller.EmailFieldText = &mail;
  auto* wp = &withPassword;
  // A refused password is typed again from scratch.
  withPassword.SceneEventsGroup.ServerAnsweredWithError.Listen(
      withPassword.Guard([&pass] { pass.SetText(""); }));
  auto& loginBtn = b.Btn(password, "LoginBtn", "Войти");
  loginBtn.onClick.Listen(withPassword.Guard([wp] { wp->Login(); }));
  account::LockWhileSending(withPassword, loginBtn);
  b.Btn(password, "ForgotBtn", "Забыли пароль?", false).onClick.Listen(login.Guard(show(kRecovery)));
  addBack(password, back(kPhone));

  // ---- register
  auto& registerStep = b.Step(kRegister);
  Node& reg = registerStep.GetNode();
  b.Caption(reg, "Hint", "Номер не найден. Зарегистрируйтесь, чтобы продолжить");
  auto& regNumber = b.PhoneField(reg, controller);
  auto& regPass = b.Field(reg, "Password", "Пароль (не меньше 6 символов)", CT::Password);
  auto& showBtn = b.SideButton(regPass, "ShowPasswordBtn", "Показать");
  // The password in the clear, under the field's text.
  auto& plainRow = ui::AddRow(reg, "PasswordPlain", theme, 0, {theme.padding, theme.padding, 0, 0});
  auto& plain = ui::AddText(plainRow, "Text", "", ui::BodyStyle(theme).NoWrap());
  ui::SetLayoutSize(plain.GetNode(), -1, -1, 1);
  plainRow.SetActive(false);
  registration.PhoneSource = &number;
  registration.RegisterPhoneCode = controller.CodeFieldTexts.back();
  registration.RegisterPhoneNumber = &regNumber;
  registration.RegisterPassword1 = &regPass;
  registration.RegisterPasswordUnhiden = &plain;
  registration.unhidenView = &plainRow;
  controller.RegisterPhoneNumber = &regNumber;
  controller.RegisterPhoneCode = registration.RegisterPhoneCode;
  controller.RegisterPassword1 = &regPass;
  auto* rg = &registration;
  auto* plainNode = &plainRow;
  auto* showCaption = showBtn.GetNode().Find("Text")->GetComponent<engine::Label>();
  showBtn.onClick.Listen(registration.Guard([rg, plainNode, showCaption] {
    bool reveal = !plainNode->ActiveSelf();
    rg->ShowPassword(reveal);
    if (showCaption) showCaption->SetText(reveal ? "Скрыть" : "Показать");
  }));
  regPass.onValueChanged.Listen(registration.Guard([rg](const std::string&) { rg->UpdateUnhitenText(); }));
  auto& registerBtn = b.Btn(reg, "RegisterBtn", "Зарегистрироваться");
  registerBtn.onClick.Listen(registration.Guard([rg] { rg->TryRegister(); }));
  account::LockWhileSending(registration, registerBtn);
  addBack(reg, back(kPhone));
  registerStep.OnHide.Listen(registration.Guard([rg, showCaption] {
    rg->ShowPassword(false);  // the password is never left on screen in the clear
    if (showCaption) showCaption->SetText("Показать");
  }));

  // ---- sms
  auto& smsStep = b.Step(kSms);
  Node& smsNode = smsStep.GetNode();
  b.Caption(smsNode, "Hint", "Мы отправили код по СМС. Введите его, чтобы подтвердить номер");
  auto& code = b.Field(smsNode, "Code", "Код из смс", CT::IntegerNumber);
  controller.Sms = &code;
  sms.SmsCode = &code;
  auto& confirmBtn = b.Btn(smsNode, "ConfirmBtn", "Подтвердить");
  confirmBtn.onClick.Listen(loginRequest.Guard([lr] { lr->TryConfirmSms(); }));
  account::LockWhileSending(loginRequest, confirmBtn);
  addBack(smsNode, back(kPhone));

  // ---- personal data
  auto& dataStep = b.Step<RegistrationSubPage>(kUserData);
  Node& data = dataStep.GetNode();
  loginRequest.RegisterUserData = &dataStep;
  b.Caption(data, "Hint", "Расскажите о себе");
  dataStep.Sername = &b.Field(data, "Surname", "Фамилия", CT::Standard);
  dataStep.Name = &b.Field(data, "Name", "Имя", CT::Standard);
  dataStep.MiddleName = &b.Field(data, "MiddleName", "Отчество", CT::Standard);
  auto& instagram = b.Field(data, "Instagram", "Instagram", CT::Standard);
  dataStep.InstagramName = &instagram;
  auto* ds = &dataStep;
  b.SideButton(instagram, "PasteBtn", "Вставить").onClick.Listen(dataStep.Guard([ds] {
    ds->PastInstagram();
  }));
  // The pickers slide up over the page, whatever the step's scroll.
  auto& dDay = DatePicker(page, "Day", DayPickerData(), theme);
  auto& dMonth = DatePicker(page, "Month", MonthPickerData(), theme);
  auto& dYear = DatePicker(page, "Year", YearPickerData(), theme);
  dYear.startWithPos = 40;
  auto& date = ui::AddRow(data, "Date", theme);
  int i = 0;
  for (auto* p : {&dDay, &dMonth, &dYear}) {
    static const char* kNames[] = {"DayBtn", "MonthBtn", "YearBtn"};
    ui::SetLayoutSize(ui::BuildPickerButton(date, kNames[i], *p, theme).GetNode(), -1, theme.buttonHeight, 1);
    ++i;
  }
  dataStep.Day = &dDay;
  dataStep.Month = &dMonth;
  dataStep.Year = &dYear;
  auto& city = DatePicker(page, "City", {{"Город", "0"}}, theme);
  auto& cityBtn = ui::BuildPickerButton(data, "CityBtn", city, theme);
  dataStep.CityPicker = &city;
  dataStep.City = cityBtn.Text;
  auto& saveBtn = b.Btn(data, "SaveBtn", "Сохранить");
  saveBtn.onClick.Listen(loginRequest.Guard([lr] { lr->TrySetUserData(); }));
  account::LockWhileSending(loginRequest, saveBtn);
  auto* hubPtr = &hub;
  addBack(data, [hubPtr] { hubPtr->BackFromRegistration(); });
  auto* listsPtr = &lists;
  auto* cityPtr = &city;
  lists.SceneEventsGroup.OnServerAswered.Listen(lists.Guard([listsPtr, cityPtr] {
    // The list may bring its own title item (id "0"); otherwise one is put first.
    std::vector<PickerData> items = listsPtr->CitiesData();
    if (items.empty() || items.front().id != "0") items.insert(items.begin(), {"Город", "0"});
    cityPtr->AddNewData(std::move(items));
  }));
  dataStep.OnShow.Listen(lists.Guard([listsPtr] {
    if (!listsPtr->DataIsLoaded) listsPtr->Load();
  }));

  // ---- recovery: the number first when it is not known yet
  auto& recPhoneStep = b.Step(kRecoveryPhone);
  Node& recPhone = recPhoneStep.GetNode();
  b.Caption(recPhone, "Hint", "Восстановление пароля: введите номер телефона, мы пришлём код");
  auto& recNumber = b.PhoneField(recPhone, controller);
  recoveryPhone.PhoneCode = controller.CodeFieldTexts.back();
  recoveryPhone.PhoneNo = &recNumber;
  auto* rp = &recoveryPhone;
  auto& sendBtn = b.Btn(recPhone, "SendBtn", "Получить код");
  sendBtn.onClick.Listen(recoveryPhone.Guard([rp] { rp->SendPhone(); }));
  account::LockWhileSending(recoveryPhone, sendBtn);
  addBack(recPhone, back(kPhone));
  recoveryPhone.OnPhoneFound.Listen(login.Guard(show(kRecovery)));
  recPhoneStep.OnShow.Listen(recoveryPhone.Guard([&recNumber, &number] {
    if (recNumber.GetText().empty()) recNumber.SetText(number.GetText());
  }));

  // ---- recovery by code
  auto& recStep = b.Step(kRecovery);
  Node& rec = recStep.GetNode();
  b.Caption(rec, "Hint", "Код для смены пароля отправлен на номер");
  auto& recShown = b.Caption(rec, "Phone", "");
  auto& recCode = b.Field(rec, "Code", "Код из смс", CT::IntegerNumber);
  auto& recPass = b.Field(rec, "Password", "Новый пароль", CT::Password);
  auto& next = b.Btn(rec, "NextBtn", "Сменить пароль");
  recovery.SmsCode = &recCode;
  recovery.phone = &recShown;
  recovery.pass = &recPass;
  recovery.NextButton = &next;
  auto* rs = &recovery;
  recCode.onValueChanged.Listen(recovery.Guard([rs](const std::string&) { rs->CheckInputData(); }));
  recPass.onValueChanged.Listen(recovery.Guard([rs](const std::string&) { rs->CheckInputData(); }));
  next.onClick.Listen(recovery.Guard([rs] { rs->LoginWithCode(); }));
  auto& resendBtn = b.Btn(rec, "ResendBtn", "Отправить код ещё раз", false);
  resendBtn.onClick.Listen(recovery.Guard([rs] { rs->Init(); }));
  account::LockWhileSending(recovery, resendBtn);
  recovery.OnSendingChanged.Listen(recovery.Guard([rs] { rs->CheckInputData(); }));
  addBack(rec, back(kPhone));
  recStep.OnShow.Listen(recovery.Guard([rs, &recCode, &recPass] {
    recCode.SetText("");
    recPass.SetText("");
    rs->Init();
  }));

  // The country picker, shared by the three number fields: the controller builds its lines
  // from the country list.
  auto& codePicker = ui::BuildPicker(page, "Country", {}, theme);
  codePicker.isInited = true;  // its lines are the controller's
  codePicker.rooler = nullptr;
  controller.conteiner = codePicker.conteiner;
  controller.rooler = page.Find("CountryPanel/Roller")->GetComponent<ScrollSnap>();
  controller.panel = codePicker.panelController;

  // A step scrolled up passes under the title; the pickers slide over both.
  auto& titleBack = ui::AddPanel(page, "TitleBack", ui::TopBar(b.Top()), theme.background);
  titleBack.SetAsLastSibling();
  if (auto* title = page.Find("Title")) title->SetAsLastSibling();
  for (const char* n : {"CountryPanel", "DayPanel", "MonthPanel", "YearPanel", "CityPanel"})
    if (auto* panel = page.Find(n)) panel->SetAsLastSibling();
  page.AddComponent<engine::RectMask>();

  login.CollectSubPages();

  // ---- which step follows which
  auto* ctrl = &controller;
  loginRequest.OnGetPhoneCodes.Listen(controller.Guard([ctrl] { ctrl->TryInitData(); }));
  // Before sign-in there is no way into the app but through these steps: no menus, no back. A
  // signed-in user on the personal data step may leave it for the app, as its "Назад" does.
  Node* bottomMenu = parts.shell.bottomMenu ? &parts.shell.bottomMenu->GetNode() : nullptr;
  TopPanelController* top = parts.shell.topPanel;
  Node* topButtons = top ? top->GetNode().Find("Content") : nullptr;
  auto gate = [bottomMenu, top, topButtons](bool open) {
    if (bottomMenu) bottomMenu->SetActive(open);
    if (!topButtons) return;
    bool anyShown = false;
    for (const char* name : {"MenuBtn", "BackBtn"}) {
      Node* n = topButtons->Find(name);
      if (!n) continue;
      if (!open) n->SetActive(false);
      anyShown = anyShown || n->ActiveSelf();
    }
    if (open && !anyShown) top->CheckBtn(false);
  };
  // Closed whenever the page opens (a stored flag may still say "signed in" after a refused
  // start-up sign-in); the personal data step opens it again for a signed-in user.
  auto close = [gate] { gate(false); };
  login.OnShow.Listen(login.Guard(close));
  login.OnShowFromBack.Listen(login.Guard(close));
  for (SubPage* step : login.subPages)
    step->OnShow.Listen(
        login.Guard([gate, id = step->pageId] { gate(Server::IsUserLogined() && id == kUserData); }));
  // The next page's own show puts the top panel's button back.
  login.OnHide.Listen(login.Guard([bottomMenu] {
    if (bottomMenu) bottomMenu->SetActive(true);
  }));
  login.OnShow.Listen(loginRequest.Guard([L, lr] {
    if (!L->OpenSubPage()) L->ShowSubPage(std::string(kPhone));
    lr->GetCountries();
  }));
  phoneRequest.OnGoToLogin.Listen(withPassword.Guard([L, wp, &pass] {
    pass.SetText("");
    wp->Init();
    L->ShowSubPage(std::string(kPassword));
  }));
  phoneRequest.OnGoToRegister.Listen(registration.Guard([L, rg, ctrl] {
    ctrl->CheckPhone();
    rg->OnInit();
    L->ShowSubPage(std::string(kRegister));
  }));
  // The end of sign-up goes back to the play that sent the user here, else to the first page.
  auto& welcome = page.AddComponent<Welcome2>();
  SceneLinks* links = &parts.links;
  welcome.waitingForOpenPlayID = [links] { return links->waitingPlay(); };
  // The play opens over the main page, so its back leads home, not into the finished steps.
  welcome.OnOpenPlay.Listen(welcome.Guard([links, hubPtr](const std::string& playId) {
    hubPtr->ShowMainPage(false);
    links->openPlay(playId);
  }));
  auto* w = &welcome;
  auto firstPage = [hubPtr, links, w] {
    if (links->waitingPlay().empty())
      hubPtr->ShowFirstPage(false);
    else
      w->CheckPlayAndClose();
  };
  withPassword.OnSmsRequired.Listen(login.Guard(show(kSms)));
  withPassword.OnInfoRequired.Listen(login.Guard(show(kUserData)));
  withPassword.OnGoToHomePage.Listen(login.Guard(firstPage));
  registration.OnRegistered.Listen(login.Guard(show(kSms)));
  smsStep.OnShow.Listen(login.Guard([&code] { code.SetText(""); }));
  loginRequest.OnRegistrationConfirmed.Listen(login.Guard([L, firstPage] {
    if (AppData::GuestMode() || Server::IsUserHasFullyRegidtred())
      firstPage();
    else
      L->ShowSubPage(std::string(kUserData));
  }));
  loginRequest.OnSetUserData.Listen(login.Guard(firstPage));
  hub.OnBackFromRegistrationToPhone.Listen(login.Guard(back(kPhone)));
  hub.OnBackFromRegistrationToMainMenu.Listen(login.Guard([hubPtr] { hubPtr->ShowMainPage(true); }));
  // A signed-in user completes the profile on the personal data step.
  links->Keep(
      links->finishRegistration.Provide(login.Guard([L] { L->ShowSubPage(std::string(kUserData)); })));
  // A guest finishing sign-up starts over signed out, on the sign-in page.
  hub.OnLogoutAndRegister.Listen(login.Guard([hubPtr] { hubPtr->Logout(); }));
}

}  // namespace lumora
