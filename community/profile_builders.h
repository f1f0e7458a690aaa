#pragma once
#include "ui/theme.h"

namespace engine {
class Node;
}

namespace lumora {
class ShowProfileRequest;
class GetSubscribtionsRequest;
class GetBunnedUsers;
}  // namespace lumora

// The profile page's two views and the black list, built into a page's column.
namespace lumora::profile_ui {

struct ProfileParts {
  engine::Node* view = nullptr;  // "ProfileView/{Head/{Top,Subscription,Insta},Wins,Gallery}"
  ShowProfileRequest* request = nullptr;
};
ProfileParts BuildProfileView(engine::Node& content, const ui::Theme& theme);

struct SubscriptionsParts {
  engine::Node* view = nullptr;  // "SubscriptionsView/{Tabs,NoSubscriptions,NoSubscribers,Lines}"
  GetSubscribtionsRequest* request = nullptr;
};
SubscriptionsParts BuildSubscriptionsView(engine::Node& content, const ui::Theme& theme);

// "Empty" and "Lines/Line/Row/{Title,UnblockBtn}" in the column.
GetBunnedUsers& BuildBlackList(engine::Node& content, const ui::Theme& theme);

}  // namespace lumora::profile_ui
