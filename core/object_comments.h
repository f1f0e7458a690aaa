#pragma once
#include <string>

namespace lumora {

// The comments block a page shows under an object (a play, a photo, a profile), as the page
// that owns the object drives it.
class ObjectComments {
 public:
  virtual ~ObjectComments() = default;
  virtual void ShowObject(const std::string& id) = 0;
  // Shows the object's comments and scrolls to one of them.
  virtual void ShowObjectAtComment(const std::string& id, const std::string& commentId) = 0;
  virtual void GetComments(int offset, int limit) = 0;
  virtual void SendComment() = 0;
  virtual void ShowComments() = 0;
  virtual void HideComments() = 0;
  // The viewer owns the commented photo: its comment lines offer deletion.
  virtual void SetMyGallery(bool) {}
};

}  // namespace lumora
