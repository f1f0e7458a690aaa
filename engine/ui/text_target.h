#pragma once
#include <string>

namespace engine {

// Anything that shows one text (a label, an input field's text); components that set texts
// talk to this, not to a concrete widget.
class TextTarget {
 public:
  virtual ~TextTarget() = default;
  virtual const std::string& GetText() const = 0;
  virtual void SetText(std::string text) = 0;
};

}  // namespace engine
