// Sign-in, registration and recovery, and the age question.
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "account/age_popup.h"
#include "account/countries_codes.h"
#include "account/login_controller.h"
#include "account/login_request.h"
#include "account/recovery.h"
#include "account/registration_sub_page.h"
#include "account/sign_in_steps.h"
#include "ui/scene_parts.h"
#include "core/app_data.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "ui/pickers.h"
#include "ui/scroll_snap.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::InputField;
using ui::TopBox;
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

// A box at (left, top) from the parent's top-left, of the given size.
RectTransform Box(float left, float top, float width, float height) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  r.anchoredPosition = {left, top};
  r.sizeDelta = {width, height};
  return r;
}

struct Builder {
  const ui::Theme& theme;
  float width = 720;

  float Inner() const { return width - 2 * theme.padding; }

  engine::Label& Caption(Node& parent, const std::string& name, const std::string& text, float top,
                         float height = 90) {
    auto& label = ui::AddLabel(parent, name, text, theme.bodySize, theme.text, engine::HAlign::Center,
                               engine::VAlign::Middle, TopBox(top, height, theme.padding));
    label.SetWrap(true);
    return label;
  }

  InputField& Field(Node& parent, const std::string& name, const std::string& placeholder,
                    InputField::ContentType type, const RectTransform& rect) {
    auto& node = ui::AddPanel(parent, name, rect, theme.surface, theme.cornerRadius);
    node.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
    auto& field = node.AddComponent<InputField>();
    auto& text = ui::AddLabel(node, "Text", "", theme.bodySize, theme.text, engine::HAlign::Left,
                              engine::VAlign::Middle, RectTransform::Fill(theme.padding, 0, theme.padding, 0));
    auto& hint = ui::AddLabel(node, "Placeholder", placeholder, theme.bodySize, theme.textMuted,
                              engine::HAlign::Left, engine::VAlign::Middle,
                              RectTransform::Fill(theme.padding, 0, theme.padding, 0));
    field.SetTextComponent(&text);
    field.SetPlaceholder(&hint.GetNode());
    field.SetContentType(type);
    field.SetCharacterLimit(type == InputField::ContentType::Standard ? 64 : 32);
    return field;
  }
  InputField& Field(Node& parent, const std::string& name, const std::string& placeholder,
                    InputField::ContentType type, float top) {
    return Field(parent, name, placeholder, type, TopBox(top, theme.buttonHeight, theme.padding));
  }

  engine::Button& Btn(Node& parent, const std::string& name, const std::string& caption, float top,
                      bool primary = true) {
    auto& b = ui::AddButton(parent, name, caption, theme, primary);
    b.GetNode().Rect() = TopBox(top, theme.buttonHeight, theme.padding);
    return b;
  }

  // A step: fills the page below its title, hidden until shown.
  template <class T = SubPage>
  T& Step(Node& page, const char* id) {
    auto& node = page.CreateChild(id);
    node.Rect() = RectTransform::Fill(0, theme.titleSize * 2, 0, 0);
    node.SetActive(false);
    return node.AddComponent<T>(id);
  }

  // The dialling code button of a step: the flag and the code; pressing it opens the picker.
  engine::Button& CodeButton(Node& parent, float top, LoginController& controller) {
    auto& node = ui::AddPanel(parent, "CountryBtn", Box(theme.padding, top, 200, theme.buttonHeight), theme.surface,
                              theme.cornerRadius);
    node.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
    auto& button = node.AddComponent<engine::Button>();
    auto& flagNode = node.CreateChild("Flag");
    flagNode.Rect() = Box(18, (theme.buttonHeight - 40) / 2, 60, 40);
    auto& flag = flagNode.AddComponent<engine::Image>();
    flag.SetPreserveAspect(true);
    flag.SetRaycastTarget(false);
    controller.flags.push_back(&flag);
    auto& code = ui::AddLabel(node, "Code", "", theme.bodySize, theme.text, engine::HAlign::Left,
                              engine::VAlign::Middle, RectTransform::Fill(92, 0, 8, 0));
    controller.CodeFieldTexts.push_back(&code);
    auto* c = &controller;
    button.onClick.Listen(controller.Guard([c] { c->ShowPicker(); }));
    return button;
  }

  RectTransform NumberRect(float top) const {
    return Box(theme.padding + 200 + theme.spacing, top, Inner() - 200 - theme.spacing, theme.buttonHeight);
  }
};

// Pictures of the app's resources ("Flags/ru" is assets/flags/ru.png), one texture each.
void InstallResourcePictures(engine::Renderer& renderer, const std::string& assetsDir) {
  LoginController::ShowResourcePicture = [&renderer, assetsDir](engine::Image& image, const std::string& resource) {
    static std::map<std::string, engine::TextureResult> cache;
    auto slash = resource.find('/');
    std::string folder = resource.substr(0, slash), name = slash == std::string::npos ? "" : resource.substr(slash + 1);
    // The name comes from the back end: it may pick a picture, never a path.
    bool plain = folder == "Flags" && !name.empty() && name.size() <= 16;
    for (char ch : name) plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-');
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
  auto& body = ui::AddPanel(node, "Body", ui::Centered(640, 560), theme.surface, theme.cornerRadius);
  ui::AddLabel(body, "Title", "Сколько вам лет?", theme.titleSize, theme.text, engine::HAlign::Center,
               engine::VAlign::Middle, TopBox(30, 60, theme.padding))
      .SetBold(true);
  ui::AddLabel(body, "Text", "Приложение доступно с 18 лет. Укажите дату рождения", theme.bodySize, theme.text,
               engine::HAlign::Center, engine::VAlign::Middle, TopBox(100, 100, theme.padding))
      .SetWrap(true);
  auto& day = DatePicker(node, "Day", DayPickerData(), theme);
  auto& month = DatePicker(node, "Month", MonthPickerData(), theme);
  auto& year = DatePicker(node, "Year", YearPickerData(), theme);
  year.startWithPos = 40;  // 1990
  float w = (640 - 2 * theme.padding - 2 * theme.spacing) / 3;
  int i = 0;
  for (auto* p : {&day, &month, &year}) {
    static const char* kNames[] = {"DayBtn", "MonthBtn", "YearBtn"};
    auto& b = ui::BuildPickerButton(body, kNames[i], *p, theme);
    b.GetNode().Rect() = Box(theme.padding + static_cast<float>(i) * (w + theme.spacing), 230, w, theme.buttonHeight);
    ++i;
  }
  auto& confirm = ui::AddButton(body, "ConfirmBtn", "Подтвердить", theme);
  confirm.GetNode().Rect() = TopBox(420, theme.buttonHeight, theme.padding);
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
  PageWithSubPages& login = parts.Page(PageBase::ScreenType::Login, "Вход");
  Node& page = login.GetNode();
  if (auto* scroll = page.Find("Scroll")) scroll->SetActive(false);  // the steps take its place
  const auto& theme = parts.theme;
  Builder b{theme};
  UIController& hub = parts.hub;
  using CT = InputField::ContentType;
  // Lives as long as the process: a restart builds a new sign-in page that fetches it again.
  static CountriesCodes countries;

  // Requests and the controller live on the page, beside the steps they serve.
  auto& requests = page.CreateChild("Requests");
  auto& loginRequest = requests.AddComponent<LoginRequest>(&countries);
  auto& controller = requests.AddComponent<LoginController>();
  controller.CountriesCodesHolder = &countries;
  controller.itemHeight = theme.pickerItemHeight;
  auto& phoneRequest = requests.AddComponent<PhoneRequest>();
  phoneRequest.CountriesCodesHolder = &countries;
  auto& withPassword = requests.AddComponent<LoginWithMailReq>();
  auto& registration = requests.AddComponent<RegisterPhoneMailRequest>();
  registration.CountriesCodesHolder = &countries;
  auto& sms = requests.AddComponent<SmsRequest>();
  auto& recoveryPhone = requests.AddComponent<RecoverySendPhoneRequest>();
  auto& recovery = requests.AddComponent<RecoverySmsRequest>();
  loginRequest.LoginController = &controller;

  auto* L = &login;
  auto show = [L](const char* id) { return [L, id] { L->ShowSubPage(std::string(id)); }; };
  auto back = [L](const char* id) { return [L, id] { L->ShowSubPage(std::string(id), true); }; };
  auto addBack = [&](Node& step, float top, std::function<void()> action) {
    b.Btn(step, "BackBtn", "Назад", top, false).onClick.Listen(login.Guard(std::move(action)));
  };

  // ---- phone
  auto& phoneStep = b.Step(page, kPhone);
  Node& phone = phoneStep.GetNode();
  b.Caption(phone, "Hint", "Войдите, чтобы участвовать в розыгрышах и получать призы", 20, 110);
  b.CodeButton(phone, 160, controller);
  auto& number = b.Field(phone, "Number", "Номер телефона", CT::Phone, b.NumberRect(160));
  controller.NumberFieldText = &number;
  phoneRequest.PhoneCode = controller.CodeFieldTexts.back();
  phoneRequest.PhoneNo = &number;
  auto* pr = &phoneRequest;
  b.Btn(phone, "NextBtn", "Далее", 290).onClick.Listen(phoneRequest.Guard([pr] { pr->CheckPhone(); }));
  b.Btn(phone, "ForgotBtn", "Забыли пароль?", 400, false).onClick.Listen(login.Guard(show(kRecoveryPhone)));
  auto* lr = &loginRequest;
  b.Btn(phone, "GuestBtn", "Войти как гость", 510, false).onClick.Listen(loginRequest.Guard([lr] {
    engine::Log("[LOG][LOGIN] guest sign-in");
    lr->GuestLogin();
  }));
  // The country picker: the controller builds its lines from the country list.
  auto& codePicker = ui::BuildPicker(phone, "Country", {}, theme);
  codePicker.isInited = true;  // its lines are the controller's
  codePicker.rooler = nullptr;
  controller.conteiner = codePicker.conteiner;
  controller.rooler = phone.Find("CountryPanel/Roller")->GetComponent<ScrollSnap>();
  controller.panel = codePicker.panelController;

  // ---- password
  auto& passwordStep = b.Step(page, kPassword);
  Node& password = passwordStep.GetNode();
  auto& shownPhone = b.Caption(password, "Phone", "", 20, 70);
  auto& mail = b.Field(password, "Mail", "E-mail (необязательно)", CT::Email, 110);
  auto& pass = b.Field(password, "Password", "Пароль", CT::Password, 220);
  withPassword.LoginCode = controller.CodeFieldTexts.back();
  withPassword.LoginPhone = &number;
  withPassword.phone = &shownPhone;
  withPassword.mail = &mail;
  withPassword.pass = &pass;
  controller.EmailFieldText = &mail;
  auto* wp = &withPassword;
  // A refused password is typed again from scratch.
  withPassword.SceneEventsGroup.ServerAnsweredWithError.Listen(withPassword.Guard([&pass] { pass.SetText(""); }));
  b.Btn(password, "LoginBtn", "Войти", 350).onClick.Listen(withPassword.Guard([wp] { wp->Login(); }));
  b.Btn(password, "ForgotBtn", "Забыли пароль?", 460, false).onClick.Listen(login.Guard(show(kRecovery)));
  addBack(password, 570, back(kPhone));

  // ---- register
  auto& registerStep = b.Step(page, kRegister);
  Node& reg = registerStep.GetNode();
  b.Caption(reg, "Hint", "Номер не найден. Зарегистрируйтесь, чтобы продолжить", 20, 110);
  b.CodeButton(reg, 160, controller);
  auto& regNumber = b.Field(reg, "Number", "Номер телефона", CT::Phone, b.NumberRect(160));
  auto& regPass = b.Field(reg, "Password", "Пароль (не меньше 6 символов)", CT::Password,
                          Box(theme.padding, 270, b.Inner() - 200 - theme.spacing, theme.buttonHeight));
  auto& plain = ui::AddLabel(reg, "PasswordPlain", "", theme.bodySize, theme.text, engine::HAlign::Left,
                             engine::VAlign::Middle, TopBox(370, 60, theme.padding * 2));
  plain.GetNode().SetActive(false);
  auto& showBtn = ui::AddButton(reg, "ShowPasswordBtn", "Показать", theme, false);
  showBtn.GetNode().Rect() = Box(theme.padding + b.Inner() - 200, 270, 200, theme.buttonHeight);
  registration.PhoneSource = &number;
  registration.RegisterPhoneCode = controller.CodeFieldTexts.back();
  registration.RegisterPhoneNumber = &regNumber;
  registration.RegisterPassword1 = &regPass;
  registration.RegisterPasswordUnhiden = &plain;
  registration.unhidenView = &plain.GetNode();
  controller.RegisterPhoneNumber = &regNumber;
  controller.RegisterPhoneCode = registration.RegisterPhoneCode;
  controller.RegisterPassword1 = &regPass;
  auto* rg = &registration;
  auto* plainNode = &plain.GetNode();
  auto* showCaption = showBtn.GetNode().Find("Text")->GetComponent<engine::Label>();
  showBtn.onClick.Listen(registration.Guard([rg, plainNode, showCaption] {
    bool reveal = !plainNode->ActiveSelf();
    rg->ShowPassword(reveal);
    if (showCaption) showCaption->SetText(reveal ? "Скрыть" : "Показать");
  }));
  regPass.onValueChanged.Listen(registration.Guard([rg](const std::string&) { rg->UpdateUnhitenText(); }));
  b.Btn(reg, "RegisterBtn", "Зарегистрироваться", 450).onClick.Listen(registration.Guard([rg] { rg->TryRegister(); }));
  addBack(reg, 560, back(kPhone));
  registerStep.OnHide.Listen(registration.Guard([rg, showCaption] {
    rg->ShowPassword(false);  // the password is never left on screen in the clear
    if (showCaption) showCaption->SetText("Показать");
  }));

  // ---- sms
  auto& smsStep = b.Step(page, kSms);
  Node& smsNode = smsStep.GetNode();
  b.Caption(smsNode, "Hint", "Мы отправили код по СМС. Введите его, чтобы подтвердить номер", 20, 110);
  auto& code = b.Field(smsNode, "Code", "Код из смс", CT::IntegerNumber, 160);
  controller.Sms = &code;
  sms.SmsCode = &code;
  b.Btn(smsNode, "ConfirmBtn", "Подтвердить", 290).onClick.Listen(loginRequest.Guard([lr] { lr->TryConfirmSms(); }));
  addBack(smsNode, 400, back(kPhone));

  // ---- personal data
  auto& dataStep = b.Step<RegistrationSubPage>(page, kUserData);
  Node& data = dataStep.GetNode();
  loginRequest.RegisterUserData = &dataStep;
  float y = 10, row = theme.buttonHeight + theme.spacing;
  b.Caption(data, "Hint", "Расскажите о себе", y, 60);
  y += 70;
  dataStep.Sername = &b.Field(data, "Surname", "Фамилия", CT::Standard, y);
  y += row;
  dataStep.Name = &b.Field(data, "Name", "Имя", CT::Standard, y);
  y += row;
  dataStep.MiddleName = &b.Field(data, "MiddleName", "Отчество", CT::Standard, y);
  y += row;
  dataStep.InstagramName = &b.Field(data, "Instagram", "Instagram", CT::Standard,
                                    Box(theme.padding, y, b.Inner() - 200 - theme.spacing, theme.buttonHeight));
  auto& paste = ui::AddButton(data, "PasteBtn", "Вставить", theme, false);
  paste.GetNode().Rect() = Box(theme.padding + b.Inner() - 200, y, 200, theme.buttonHeight);
  auto* ds = &dataStep;
  paste.onClick.Listen(dataStep.Guard([ds] { ds->PastInstagram(); }));
  y += row;
  auto& dDay = DatePicker(data, "Day", DayPickerData(), theme);
  auto& dMonth = DatePicker(data, "Month", MonthPickerData(), theme);
  auto& dYear = DatePicker(data, "Year", YearPickerData(), theme);
  dYear.startWithPos = 40;
  float w = (b.Inner() - 2 * theme.spacing) / 3;
  int i = 0;
  for (auto* p : {&dDay, &dMonth, &dYear}) {
    static const char* kNames[] = {"DayBtn", "MonthBtn", "YearBtn"};
    ui::BuildPickerButton(data, kNames[i], *p, theme).GetNode().Rect() =
        Box(theme.padding + static_cast<float>(i) * (w + theme.spacing), y, w, theme.buttonHeight);
    ++i;
  }
  dataStep.Day = &dDay;
  dataStep.Month = &dMonth;
  dataStep.Year = &dYear;
  y += row;
  auto& city = DatePicker(data, "City", {{"Город", "0"}}, theme);
  auto& cityBtn = ui::BuildPickerButton(data, "CityBtn", city, theme);
  cityBtn.GetNode().Rect() = Box(theme.padding, y, b.Inner(), theme.buttonHeight);
  dataStep.CityPicker = &city;
  dataStep.City = cityBtn.Text;
  y += row + theme.spacing;
  b.Btn(data, "SaveBtn", "Сохранить", y).onClick.Listen(loginRequest.Guard([lr] { lr->TrySetUserData(); }));
  y += row;
  auto* hubPtr = &hub;
  addBack(data, y, [hubPtr] { hubPtr->BackFromRegistration(); });
  auto& lists = data.AddComponent<CitiesAndHobbyInfoReq>();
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
  // Pickers draw above the fields.
  for (const char* n : {"DayPanel", "MonthPanel", "YearPanel", "CityPanel"})
    if (auto* panel = data.Find(n)) panel->SetAsLastSibling();

  // ---- recovery: the number first when it is not known yet
  auto& recPhoneStep = b.Step(page, kRecoveryPhone);
  Node& recPhone = recPhoneStep.GetNode();
  b.Caption(recPhone, "Hint", "Восстановление пароля: введите номер телефона, мы пришлём код", 20, 110);
  b.CodeButton(recPhone, 160, controller);
  auto& recNumber = b.Field(recPhone, "Number", "Номер телефона", CT::Phone, b.NumberRect(160));
  recoveryPhone.PhoneCode = controller.CodeFieldTexts.back();
  recoveryPhone.PhoneNo = &recNumber;
  auto* rp = &recoveryPhone;
  b.Btn(recPhone, "SendBtn", "Получить код", 290).onClick.Listen(recoveryPhone.Guard([rp] { rp->SendPhone(); }));
  addBack(recPhone, 400, back(kPhone));
  recoveryPhone.OnPhoneFound.Listen(login.Guard(show(kRecovery)));
  recPhoneStep.OnShow.Listen(recoveryPhone.Guard([&recNumber, &number] {
    if (recNumber.GetText().empty()) recNumber.SetText(number.GetText());
  }));

  // ---- recovery by code
  auto& recStep = b.Step(page, kRecovery);
  Node& rec = recStep.GetNode();
  b.Caption(rec, "Hint", "Код для смены пароля отправлен на номер", 20, 60);
  auto& recShown = b.Caption(rec, "Phone", "", 80, 60);
  auto& recCode = b.Field(rec, "Code", "Код из смс", CT::IntegerNumber, 160);
  auto& recPass = b.Field(rec, "Password", "Новый пароль", CT::Password, 270);
  auto& next = b.Btn(rec, "NextBtn", "Сменить пароль", 400);
  recovery.SmsCode = &recCode;
  recovery.phone = &recShown;
  recovery.pass = &recPass;
  recovery.NextButton = &next;
  auto* rs = &recovery;
  recCode.onValueChanged.Listen(recovery.Guard([rs](const std::string&) { rs->CheckInputData(); }));
  recPass.onValueChanged.Listen(recovery.Guard([rs](const std::string&) { rs->CheckInputData(); }));
  next.onClick.Listen(recovery.Guard([rs] { rs->LoginWithCode(); }));
  b.Btn(rec, "ResendBtn", "Отправить код ещё раз", 510, false).onClick.Listen(recovery.Guard([rs] { rs->Init(); }));
  addBack(rec, 620, back(kPhone));
  recStep.OnShow.Listen(recovery.Guard([rs, &recCode, &recPass] {
    recCode.SetText("");
    recPass.SetText("");
    rs->Init();
  }));

  login.CollectSubPages();

  // ---- which step follows which
  auto* ctrl = &controller;
  loginRequest.OnGetPhoneCodes.Listen(controller.Guard([ctrl] { ctrl->TryInitData(); }));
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
  auto firstPage = [hubPtr] { hubPtr->ShowFirstPage(false); };
  withPassword.OnSmsRequired.Listen(login.Guard(show(kSms)));
  withPassword.OnInfoRequired.Listen(login.Guard(show(kUserData)));
  withPassword.OnGoToHomePage.Listen(login.Guard(firstPage));
  registration.OnRegistered.Listen(login.Guard(show(kSms)));
  smsStep.OnShow.Listen(login.Guard([&code] { code.SetText(""); }));
  loginRequest.OnRegistrationConfirmed.Listen(login.Guard([L, hubPtr] {
    if (AppData::GuestMode() || Server::IsUserHasFullyRegidtred())
      hubPtr->ShowFirstPage(false);
    else
      L->ShowSubPage(std::string(kUserData));
  }));
  loginRequest.OnSetUserData.Listen(login.Guard(firstPage));
  hub.OnBackFromRegistrationToPhone.Listen(login.Guard(back(kPhone)));
  hub.OnBackFromRegistrationToMainMenu.Listen(login.Guard([hubPtr] { hubPtr->ShowMainPage(true); }));
  // A guest finishing sign-up starts over signed out, on the sign-in page.
  hub.OnLogoutAndRegister.Listen(login.Guard([hubPtr] { hubPtr->Logout(); }));
}

}  // namespace lumora
