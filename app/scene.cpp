// A stand-in scene until the real pages arrive: it checks in with the back end and shows the
// answer, with a button and an input field to drive.
#include "app/scene.h"

#include <memory>

#include "core/server.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace lumora {
namespace {

engine::RectTransform Box(float top, float height, float inset = 60) {
  engine::RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {0, top};
  r.sizeDelta = {-2 * inset, height};
  return r;
}

engine::Label& AddLabel(engine::Node& parent, const std::string& name, const std::string& text, float top,
                        float height, float size) {
  auto& n = parent.CreateChild(name);
  n.Rect() = Box(top, height);
  auto& label = n.AddComponent<engine::Label>(text, size, engine::Color{33, 33, 33, 255});
  label.SetAlignment(engine::HAlign::Center, engine::VAlign::Middle);
  return label;
}

// Keeps the scene's handlers alive exactly as long as its nodes.
class PlaceholderScreen : public engine::Component {};

}  // namespace

void BuildScene(AppContext& ctx) {
  auto& root = ctx.scene.Root();
  auto& serverNode = root.CreateChild("Server");
  serverNode.AddComponent<Server>(
      ctx.http, Server::Urls{ctx.config.mainUrl, ctx.config.backupUrl, ctx.config.debugMainUrl,
                             ctx.config.backupDebugMainUrl});

  auto& main = root.CreateChild("Main");
  main.Rect() = engine::RectTransform::Fill();
  main.AddComponent<engine::Image>(engine::Color{245, 245, 245, 255});
  auto& screen = main.AddComponent<PlaceholderScreen>();
  AddLabel(main, "Title", "Lumora", 120, 90, 64).SetBold(true);
  auto& status = AddLabel(main, "Status", "Подключение…", 240, 60, 32);

  auto& buttonNode = main.CreateChild("Button");
  buttonNode.Rect() = Box(360, 110, 160);
  buttonNode.AddComponent<engine::Image>(engine::Color{25, 118, 210, 255}).SetCornerRadius(16);
  auto& button = buttonNode.AddComponent<engine::Button>();
  auto& caption = buttonNode.CreateChild("Label");
  caption.Rect() = engine::RectTransform::Fill();
  auto& captionLabel =
      caption.AddComponent<engine::Label>("Нажми меня", 36, engine::Color{255, 255, 255, 255});
  captionLabel.SetAlignment(engine::HAlign::Center, engine::VAlign::Middle);
  auto& counter = AddLabel(main, "Counter", "Нажатий: 0", 500, 60, 32);

  auto& fieldNode = main.CreateChild("Name");
  fieldNode.Rect() = Box(620, 90);
  auto& fieldBack = fieldNode.AddComponent<engine::Image>(engine::Color{255, 255, 255, 255});
  fieldBack.SetBorder(engine::Color{150, 150, 150, 255}, 2);
  auto& field = fieldNode.AddComponent<engine::InputField>();
  auto& fieldText = fieldNode.CreateChild("Text");
  fieldText.Rect() = engine::RectTransform::Fill(20, 0, 20, 0);
  auto& fieldLabel = fieldText.AddComponent<engine::Label>("", 32, engine::Color{33, 33, 33, 255});
  fieldLabel.SetAlignment(engine::HAlign::Left, engine::VAlign::Middle);
  field.SetTextComponent(&fieldLabel);
  auto& hint = fieldNode.CreateChild("Placeholder");
  hint.Rect() = engine::RectTransform::Fill(20, 0, 20, 0);
  hint.AddComponent<engine::Label>("Ваше имя", 32, engine::Color{160, 160, 160, 255})
      .SetAlignment(engine::HAlign::Left, engine::VAlign::Middle);
  field.SetPlaceholder(&hint);
  auto& greeting = AddLabel(main, "Greeting", "", 740, 60, 32);

  auto clicks = std::make_shared<int>(0);
  button.onClick.Connect(
      screen.Guard([&counter, clicks] { counter.SetText("Нажатий: " + std::to_string(++*clicks)); }));
  field.onEndEdit.Connect(screen.Guard([&greeting](const std::string& name) {
    greeting.SetText(name.empty() ? "" : "Привет, " + name + "!");
  }));
  ctx.events.BackPressed.Connect(screen.Guard([quit = ctx.quit] { quit(0); }));

  const bool exitAfterInit = ctx.config.exitAfterInit;
  auto quit = ctx.quit;
  DataMap data;
  data.Set("client_version", LUMORA_CLIENT_VERSION);
  Server::MakeRequest(
      RequestType::GET,
      Server::RequestData(RequestType::GET, OpCode::init_connection, std::move(data),
                          screen.Guard([&status, exitAfterInit, quit](OpCode, Server::Reply response) {
                            engine::Log("[LOG][APP] init_connection answered: " +
                                        (response ? Dump(*response) : "null"));
                            status.SetText("Сервер ответил");
                            if (exitAfterInit) quit(0);
                          }),
                          screen.Guard([&status, exitAfterInit, quit](OpCode, const Json& error) {
                            engine::Log("[LOG][APP] init_connection refused: " + Dump(error));
                            status.SetText("Сервер отказал");
                            if (exitAfterInit) quit(1);
                          }),
                          screen.Guard([&status, exitAfterInit, quit](OpCode) {
                            engine::Log("[LOG][APP] the back end is unreachable");
                            status.SetText("Сервер недоступен");
                            if (exitAfterInit) quit(1);
                          })));
}

}  // namespace lumora
