#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Node;
}

namespace lumora {

class HomePagePlay;
class PlaysHolder;

// The My Plays page: the plays the user won and the plays the user waits for.
class MyPlaysPageHelper : public engine::Component {
 public:
  PlaysHolder* AllPLays = nullptr;         // the user's own plays
  PlaysHolder* MainPlaysHolder = nullptr;  // all plays: start times for the countdown
  engine::Node* wonContainer = nullptr;
  engine::Node* waitingContainer = nullptr;
  std::function<HomePagePlay&(engine::Node& container)> cardTemplate;
  float lineHeight = 200;
  std::vector<HomePagePlay*> wonPlays;
  std::vector<HomePagePlay*> waitingPlays;
  engine::Event<std::string> OnOpenPlay;

  void Init();

 private:
  HomePagePlay* AddCard(engine::Node& container, std::vector<HomePagePlay*>& list);
  void FitContainer(engine::Node& container, size_t count);
  bool ranOnce_ = false;
};

// The plays of one partner (the partner page opens it).
class PartnersPlaysPage : public engine::Component {
 public:
  PlaysHolder* AllPLays = nullptr;
  engine::Node* container = nullptr;
  std::function<HomePagePlay&(engine::Node& container)> cardTemplate;
  float lineHeight = 200;
  float distance = 20;
  float bottomdist = 40;
  std::vector<HomePagePlay*> cards;
  engine::Event<std::string> OnOpenPlay;

  void Init(const std::string& partnerId);
};

}  // namespace lumora
