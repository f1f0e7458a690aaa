#pragma once
#include <string>

#include "ui/theme.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

// The comment list's scene content: line templates, the header block, the more button and the
// write popup. Node names are what UI scripts use:
//   Comment<id>/Body/{Avatar,Head/{Name,Date,OptionsBtn},Text,ViewAllBtn,AnswerBg,AdminBg}
//   CommentsBlock/{Avatar,Text,WriteBtn}, MoreBtn
//   AddCommentPopup/Body/{Title,Input,Buttons/{CancelBtn,SendBtn}}
namespace lumora {

class AddCommentPopupController;
class UserCommentController;

namespace comments_ui {

constexpr float kAnswerIndent = 64;

// A line at the end of container, as high as its text needs. answer: indented; photo: the photo variant's
// menu. viewport: the scroll view the line lives in (bodies far outside it are not drawn).
UserCommentController& BuildCommentLine(engine::Node& container, const ui::Theme& theme, bool answer,
                                        bool photo, engine::Node* viewport);
// The header row ("CommentsBlock") with the viewer's avatar, the note and the write button.
engine::Node& BuildCommentsHeader(engine::Node& container, const ui::Theme& theme);
engine::Button& BuildMoreButton(engine::Node& container, const ui::Theme& theme);
// The write popup under popups, hidden, registered as the instance.
AddCommentPopupController& BuildAddCommentPopup(engine::Node& popups, const ui::Theme& theme);

}  // namespace comments_ui
}  // namespace lumora
