// Entries 53 and 54: palettes registered with the host and unregistered.
#include "entries/Entries.h"

#include "util/Text.h"

namespace host {
namespace entries {

// ---- entries 53 and 54 ----------------------------------------------------

EntryAnswer HostRegisterPalette(EntryCall& call, Int32 /*token*/, const API_PaletteRegistration* registration)
{
    // The record is tested before its callback, which is read through it. A palette without a
    // callback is refused, so one in the session's list has a callback to be called.
    if (registration == nullptr)
        return call.BadParameter("no palette registration record");
    if (registration->controlCallback == nullptr)
        return call.BadParameter("no control callback for dialog " + std::to_string(registration->dialogId));
    if (GSErr fault = call.Fault())
        return call.Answer(fault);

    const Int32 dialogId = registration->dialogId;
    // A reference to the session's own list: the push_back at the end is what registers the
    // palette.
    std::vector<PaletteRegistration>& palettes = call.Host().Palettes();
    for (const PaletteRegistration& palette : palettes) {
        // One dialog may be in the list once. Entry 54 relies on this, as it removes the first
        // match and stops.
        if (palette.dialogId == dialogId) {
            call.Problem("entry 53: dialog " + std::to_string(dialogId) + " registered as a palette twice");
            return call.Answer(APIERR_BADPARS);
        }
    }
    // The caller clears the record; stray bytes mean it did not.
    for (char byte : registration->reserved) {
        // A stray byte is noted but does not refuse the palette. The loop stops at the first one,
        // so a record full of stray bytes gives one problem, not one for each byte.
        if (byte != 0) {
            call.Problem("entry 53: bytes 12-67 of the registration record of dialog " + std::to_string(dialogId) +
                         " are not all 0");
            break;
        }
    }
    // The fields are copied, so the session does not depend on the caller's record after the call.
    palettes.push_back({dialogId, registration->controlCallback, registration->flags});
    return call.Answer(NoError);
}

EntryAnswer HostUnregisterPalette(EntryCall& call, Int32 /*token*/, Int32 dialogId)
{
    // A fault leaves the palette registered, since it is tested before the list is touched.
    if (GSErr fault = call.Fault())
        return call.Answer(fault);
    std::vector<PaletteRegistration>& palettes = call.Host().Palettes();
    for (auto palette = palettes.begin(); palette != palettes.end(); ++palette) {
        if (palette->dialogId == dialogId) {
            // Erasing invalidates the iterator, so the function must return here and not go on
            // with the loop.
            palettes.erase(palette);
            return call.Answer(NoError);
        }
    }
    // Reached when no palette has this dialog: one never registered, or one already unregistered.
    // With dialogs 5 and 7 in the list, a second call for 5 ends here.
    call.Problem("entry 54: dialog " + std::to_string(dialogId) + " is not registered as a palette");
    return call.Answer(APIERR_BADID);
}

// ---- the rows -------------------------------------------------------------

namespace {

using namespace calls;

// How the call log reads each entry's arguments.
const ArgForm registerPaletteArgs[] = {Token(), Record("registration", PaletteRegistrationForm(), ArgWay::In)};
const ArgForm unregisterPaletteArgs[] = {Token(), Value("dialogId")};

}  // namespace

EntryRows PaletteEntries()
{
    // Static for the same reason as in the other areas: the returned EntryRows is read after this
    // function has ended.
    static const EntryRow rows[] = {
        Implement<API_RegisterPaletteEntry, HostRegisterPalette>(
            Names::NoElement, "registers a dialog as a palette, with its control callback", registerPaletteArgs),
        Implement<API_UnregisterPaletteEntry, HostUnregisterPalette>(
            Names::NoElement, "unregisters a palette", unregisterPaletteArgs),
    };
    return RowsOf(rows);
}

}  // namespace entries
}  // namespace host
