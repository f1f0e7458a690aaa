#pragma once
#include "ui/theme.h"

namespace engine {
class Node;
class Button;
}  // namespace engine

namespace lumora {
class ChatListController;
class MessagesPage;
class NewsRequest;
class SendMessageController;
class SendMessagePopupController;
class UserChatController;
}  // namespace lumora

// The messaging screens, built into the pages' columns the shell made.
namespace lumora::messaging_ui {

// "Lines/Line/{Avatar,Texts/{Name,Message},Side/{Date,Unread}}", "NoMessages".
ChatListController& BuildChatList(engine::Node& content, const ui::Theme& theme);
// On the page: "Scroll/Content/<day>/Lines/<line>", "SendBox/{Input,SendBtn}", "MenuBtn", "Loader".
UserChatController& BuildChat(engine::Node& page, const ui::Theme& theme);
// "MenuBtn" over the title, "Items/Item/{Date,Sender,Text,Actions/{AnswerBtn,BanBtn,RemoveBtn}}".
MessagesPage& BuildMessages(engine::Node& page, engine::Node& content, const ui::Theme& theme);
NewsRequest& BuildNews(engine::Node& content, const ui::Theme& theme);
// A form "<name>" with its caption, theme picker, text and send button.
SendMessageController& BuildSupportForm(engine::Node& content, engine::Node& pickerParent, const char* name,
                                        const char* caption, const ui::Theme& theme);
// "SendMessagePopup/Body/{Title,Recipient,Input,Quote,Buttons/{CancelBtn,SendBtn}}".
SendMessagePopupController& BuildSendMessagePopup(engine::Node& popups, const ui::Theme& theme);
// A small round counter badge at the top right of `owner` ("Badge/Text"), hidden.
enum class BadgePlace { Inside, Corner, BesideIcon };
engine::Node& AddBadge(engine::Node& owner, const ui::Theme& theme, BadgePlace place = BadgePlace::Inside);
// A button at the right of a titled page's title band.
engine::Button& AddTitleButton(engine::Node& page, const char* name, const char* caption,
                               const ui::Theme& theme);

}  // namespace lumora::messaging_ui
