#pragma once
#include <functional>
#include <string>

namespace engine {

// Files dropped onto the window, as the desktop reports them. One receiver at a time: the
// screen that asks for a file takes it and gives it back when it closes.
using FileDropHandler = std::function<void(const std::string& path)>;

// Returns a token for ClearFileDropHandler, so that a late clear never drops a newer receiver.
int SetFileDropHandler(FileDropHandler handler);
void ClearFileDropHandler(int token);
// Called by the window on every drop; with no receiver the drop is logged and ignored.
void DeliverDroppedFile(const std::string& path);

}  // namespace engine
