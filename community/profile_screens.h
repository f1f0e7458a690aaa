#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "core/object_comments.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// The caption of the profile's subscribe button for the two flags as received.
std::string SubscribeCaption(const std::string& isSubscribed, const std::string& isSubscribedToMe);

// Another user's public profile: name, avatar, counters, Instagram, wins, first photos and the
// profile wall of comments; subscribe, unsubscribe and write from here.
class ShowProfileRequest : public BaseRequest {
 public:
  static constexpr int kPhotosShown = 3;

  std::string userId;
  std::string isSubscribed = "0", isSubscribedToMe = "0";
  std::string profilePhotoUrl;
  std::string instaHandle;

  // Set in the scene.
  engine::Label* Name = nullptr;
  ImageLoader* Avatar = nullptr;
  engine::Node* SubscriptionBlock = nullptr;
  engine::Label* SubscribeCaptionText = nullptr;
  engine::Node* InstaRow = nullptr;
  engine::Label* InstaText = nullptr;
  engine::Label *PlaysCount = nullptr, *WinsCount = nullptr, *GoodDealsCount = nullptr;
  engine::Node* WinsBlock = nullptr;
  engine::Node* WinsContainer = nullptr;
  engine::Node* GalleryBlock = nullptr;
  engine::Node* PhotosContainer = nullptr;
  ObjectComments* comments = nullptr;
  std::function<engine::Node&(engine::Node& container, const std::string& picture)> tileTemplate;
  std::function<engine::Button&(engine::Node& container)> morePhotosTemplate;
  engine::Event<std::string> OnOpenProfileEvent;

  std::vector<engine::Node*> winTiles, photoTiles;
  engine::Node* morePhotosBtn = nullptr;
  Json photos = Json::array();

  void RequestInfo(const std::string& id);
  void SubscribeUnsubscribe();
  void SendMessage();
  void OpenUserPhoto();
  void OpenInstagram();
  void OnDeletePhoto(const std::string& id);
  void CheckSubscribeButtonStatus();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& r);
  void InitContent(const Json& reply);
  void ClearTiles(std::vector<engine::Node*>& tiles);
};

// One line of the subscriptions or subscribers list.
class SubcribtionLineController : public engine::Component {
 public:
  std::string Id;
  engine::Label* Name = nullptr;
  engine::Label* City = nullptr;
  ImageLoader* Avatar = nullptr;
  engine::Node* Placeholder = nullptr;
  engine::Node* SendMessageBtn = nullptr;
  engine::Node* distance = nullptr;
  engine::Node* SubscribeBtn = nullptr;
  std::function<void(const std::string&)> onClick, onSubscribe;

  void SetData(const std::string& id, const std::string& name, const std::string& city,
               const std::string& image);
  void SendMessage();
  void OnOpenProfile();
  void OnSubscribe();
  void OnAvatarLoaded();

 protected:
  void OnEnable() override;

 private:
  bool hasImage_ = false;
  bool loaded_ = false;
};

// The viewer's subscriptions and subscribers, in two tabs.
class GetSubscribtionsRequest : public BaseRequest {
 public:
  enum class Mode { Subscriptions, Subscribers };
  Mode mode = Mode::Subscriptions;

  engine::Node* Container = nullptr;
  engine::Node* NoSubscriptions = nullptr;
  engine::Node* NoSubscribers = nullptr;
  engine::Button* SubscriptionsTab = nullptr;
  engine::Button* SubscribersTab = nullptr;
  std::function<SubcribtionLineController&(engine::Node& container)> lineTemplate;
  engine::Event<std::string> OnOpenProfileEvent;
  std::vector<SubcribtionLineController*> lines;

  void ShowSubscribtions();
  void ShowSubscribers();
  void SubscribeToUser(const std::string& id);
  void OnOpenProfile(const std::string& id) { OnOpenProfileEvent(id); }

 protected:
  void OnEnable() override;

 private:
  void InitContent(OpCode op, const Json& reply);
};

// The users the viewer blocked; a line's button unblocks one after a confirmation.
class GetBunnedUsers : public BaseRequest {
 public:
  engine::Node* Container = nullptr;
  engine::Node* Empty = nullptr;
  std::function<engine::Node&(engine::Node& container)> lineTemplate;  // texts tagged "Title", "UnblockBtn"
  std::map<engine::Node*, std::string> btnsChache, btnsChacheName;
  engine::Node* selectedUserGO = nullptr;
  engine::Event<> OnClosed;  // the list deactivated itself after an unblock
  std::vector<engine::Node*> lines;

  void GetBannedUsers();
  void OnClickUnblock(engine::Node* button);
  void ConfirmUnlock();
  void UnblockUser();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& r);
};

}  // namespace lumora
