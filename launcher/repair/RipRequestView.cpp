/*
 * Turns each outcome of the repair request into a named page event, with the code as decimal text
 * where there is one.
 */
#include "launcher/repair/RipRequestView.h"

#include "launcher/states/TimerKeys.h"

#include <string>

Strong<Timer> RipRequestView::CreateTimer()
{
  return MakeTimer(TimerKey::RipRequest);
}

void RipRequestView::OnRequest()
{
  PostEvent("Repair.OnRequest");
}

void RipRequestView::OnAnswer()
{
  PostEvent("Repair.OnAnswer");
}

void RipRequestView::OnGameVersionRepaired()
{
  PostEvent("Repair.OnGameVersionRepaired");
}

void RipRequestView::OnSaveError()
{
  PostEvent("Repair.OnSaveError");
}

void RipRequestView::OnServerError(int32_t code)
{
  PostEvent("Repair.OnServerError", {std::to_string(code)});
}

// The page receives text, not a number: the document error -3 arrives as the string "-3".
void RipRequestView::OnLogicError(int32_t code)
{
  PostEvent("Repair.OnLogicError", {std::to_string(code)});
}
