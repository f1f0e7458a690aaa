#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/net_recorder.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "ui/theme.h"

namespace engine {
class Button;
class EventSystem;
class InputField;
class Label;
class Node;
}  // namespace engine

namespace lumora {

// Which transfers the list shows.
enum class InspectorOutcome { All, Ok, Failed };

// The texts one transfer shows in the list and in its details (Russian, for the developer).
struct InspectorTexts {
  static std::string Op(const NetEntry& e);
  static std::string Status(const NetEntry& e);
  static std::string Duration(const NetEntry& e);
  static std::string Link(const NetEntry& e);  // "" when it repeats nothing
  static std::string Host(const NetEntry& e);
  static std::string Outcome(const NetEntry& e);
  static std::string Timing(const NetEntry& e);
  static engine::Color Colour(const NetEntry& e);
};

// Whether the list shows the transfer: the op filter is a case-blind part of its op name (or of
// "картинка"/"видео" for downloads).
bool InspectorShows(const NetEntry& e, const std::string& opFilter, InspectorOutcome outcome);

// The network inspector: a full-screen layer over the app with the run's transfers, newest
// first, and the details of one. "Inspector/Body/{Header,Filters,Summary,List/Content/Row<i>}",
// "Inspector/Details/Content/{Title,…,Reply,Curl,Buttons/{CopyCurlBtn,BackBtn}}".
class InspectorOverlay : public engine::Component {
 public:
  static constexpr size_t kMaxRows = 200;

  // Builds the layer (hidden) under `parent`.
  static InspectorOverlay& Build(engine::Node& parent, const ui::Theme& theme);

  // F12 opens and closes the layer for as long as it lives (the event system outlives scenes).
  void BindKeys(engine::EventSystem& events);
  // Opening starts the recording when it was off.
  void Open();
  void Close();
  void Toggle();
  bool IsOpen() const;

  void SetOpFilter(std::string text);
  void SetOutcome(InspectorOutcome outcome);
  void ShowDetails(uint64_t id);
  void ShowList();
  // The transfers the list shows now, newest first.
  const std::vector<uint64_t>& Shown() const { return shown_; }
  uint64_t DetailsId() const { return details_; }

  // Copies the shown transfer as a curl command; false without a clipboard.
  bool CopyCurl();
  // Writes the run as an HTTP Archive: to the --har file when there is one, else a new file in
  // `harDir`. The notice tells where.
  bool SaveHar();

  std::function<void(const std::string&)> setClipboard;
  std::string harDir;

 protected:
  void Update() override;

 private:
  void Refresh();
  void FillDetails(const NetEntry& e);
  void Notice(std::string text);
  engine::Node& RowNode(size_t index);

  const ui::Theme* theme_ = nullptr;
  engine::Node* body_ = nullptr;
  engine::Node* detailsNode_ = nullptr;
  engine::Node* listContent_ = nullptr;
  engine::Label* summary_ = nullptr;
  engine::Label* notice_ = nullptr;
  engine::Node* outcomeButtons_ = nullptr;
  std::vector<engine::Node*> rows_;
  std::vector<uint64_t> shown_;
  std::string opFilter_;
  InspectorOutcome outcome_ = InspectorOutcome::All;
  uint64_t details_ = 0;
  uint64_t hiddenUpTo_ = 0;  // "Очистить" hides what came before
  bool dirty_ = true;
  uint64_t seenRevision_ = ~uint64_t{0};
  engine::ScopedConnection key_;
};

// Five taps on a node within a few seconds run `action` (the hidden way in on a phone).
class FiveTaps : public engine::Component {
 public:
  static constexpr int kTaps = 5;
  static constexpr double kWindowSeconds = 3;
  void Tap();
  std::function<void()> action;

 private:
  std::vector<double> taps_;
};

}  // namespace lumora
