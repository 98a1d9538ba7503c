// DG's dialogs as the library keeps them, shared by its source files.
#ifndef ZARIK_DG_STATE_H
#define ZARIK_DG_STATE_H

#include "DGControl.h"

#include <memory>
#include <string>
#include <vector>

namespace dg {
namespace detail {

struct ItemState {
    ItemLayout  layout;
    Int32       iconId  = 0;   // the icon shown now; starts as the layout's
    bool        enabled = true;
    Int32       value   = 0;   // 1: a selected radio group member
    std::string tooltip;
};

struct Dialog {
    Int16          id = 0;
    Int32          resId = 0;
    GSResModule    module = InvalidResModule;
    DialogLayout   layout;
    std::vector<ItemState> items;
    bool           modal = false;
    Int32          flags = 0;
    DGDialCallBack callback = nullptr;
    Int32          userData = 0;

    int   depth = 0;              // callback calls under way
    Int16 clickItem = 0;          // the item whose click is being handled, 0 for none
    bool  closeRequested = false; // no more user actions; DG_MSG_CLOSE follows
    bool  closeSent = false;      // DG_MSG_CLOSE is under way or done
    bool  gone = false;           // closed and forgotten
    Int32 result = DG_CLOSEBOX;   // what RunModalDialog answers

    bool       IsOpen() const { return !gone && !closeRequested; }
    ItemState* Find(Int16 number);
    // Some of the item lies inside the inner area.
    bool       Visible(const ItemState& item) const;
};

// The dialog with this id while it exists (open or closing), else null.
std::shared_ptr<Dialog> FindDialog(Int16 id);

void ReportProblem(const std::string& text);
void ReportNotice(const std::string& text);

std::string ModuleName(GSResModule module);

}  // namespace detail
}  // namespace dg

#endif
