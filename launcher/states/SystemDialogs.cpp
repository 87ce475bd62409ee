#include "launcher/states/IUserDialogs.h"

#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"

namespace {

class PlatformDialogs final : public IUserDialogs {
public:
  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filterName,
                                        const std::string& filterPattern) override
  {
    return Platform::ChooseExistingFile({title, filterName, filterPattern});
  }
  void ShowMessage(const std::string& caption, const std::string& text) override
  {
    Platform::ShowMessage(caption, text);
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override
  {
    return Platform::AskYesNo(caption, text);
  }
};

}  // namespace

IUserDialogs& SystemDialogs()
{
  static PlatformDialogs dialogs;
  return dialogs;
}
