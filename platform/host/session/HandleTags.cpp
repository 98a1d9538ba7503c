/*
 * Packs a handle's kind, element and step into one number, and turns such a number back into text.
 * The makers go through CodeOr, which builds text at once only for numbers that do not fit.
 * HandleTagText undoes the packing, so field widths, kind ranges and wording must stay the same on
 * both sides. A coded tag gets its element's name from the plan when it is shown, not when it is
 * made.
 */
#include "session/HandleTags.h"

#include "HostRecords.h"
#include "util/Text.h"

namespace host {

namespace {

// A code: what in bits 56 to 62 (bit 63 is GSRoot's own, for tags given as
// text), the element's plan index in bits 28 to 55, the step plus one in
// bits 0 to 27. What does not fit is given as text at once, as it reads.
enum What : gsroot::HandleTag {
    // The ranges must not overlap: 18 fields take 1 to 18, records take 33 to 95, and all stay
    // within the 127 that seven bits hold.
    MemoField = 1,      // + the field's place, 18 of them
    ParamArray = 32,    // + the record's number
    SelectionMarquee = 100,
    SelectionEntries = 101,
    ModuleAllocation = 102,
};
constexpr gsroot::HandleTag FieldBits = 28;
constexpr gsroot::HandleTag FieldMask = ((gsroot::HandleTag)1 << FieldBits) - 1;
constexpr size_t MemoFields = sizeof API_ElementMemoHandles / sizeof API_ElementMemoHandles[0];
constexpr int    ParamArrays = 64;

// Takes a long long so that a negative value is refused before the cast could turn it into a huge
// one.
bool Fits(long long value)
{
    return value >= 0 && (gsroot::HandleTag)value <= FieldMask;
}

// Masks nothing, so the numbers must have passed Fits or they would spill into the neighbouring
// bits. Storing the step plus one makes room for shut-down: step -1 is stored as 0, start-up as 1,
// step 3 as 4.
gsroot::HandleTag Code(gsroot::HandleTag what, Int32 element, int step)
{
    return (what << (2 * FieldBits)) | ((gsroot::HandleTag)element << FieldBits) | (gsroot::HandleTag)(step + 1);
}

std::string ElementText(const Plan& plan, Int32 index)
{
    const Element* element = plan.FindByIndex(index);
    return element != nullptr ? NameText(element->id) : "element " + std::to_string(index);
}

std::string MemoText(const Plan& plan, const std::string& what, Int32 element, int step)
{
    return "memo " + what + " of " + ElementText(plan, element) + WhenText(step);
}

std::string ParamArrayName(int record)
{
    return "params[" + std::to_string(record) + "].arrayValue";
}

// The code of what, or its text given to GSRoot when it does not fit.
template <typename Text>
gsroot::HandleTag CodeOr(gsroot::HandleTag what, Int32 element, int step, Text text)
{
    // The step is widened before the addition, so the largest int cannot overflow here.
    if (Fits(element) && Fits((long long)step + 1))
        return Code(what, element, step);
    return gsroot::NamedTag(text());
}

}  // namespace

std::string WhenText(int step)
{
    return step > 0 ? " (step " + std::to_string(step) + ")" : step == 0 ? " (start-up)" : " (shut-down)";
}

// The field must be below MemoFields, since it is added to the kind as it is.
gsroot::HandleTag MemoFieldTag(const Plan& plan, size_t field, Int32 element, int step)
{
    return CodeOr(MemoField + field, element, step,
                  [&] { return MemoText(plan, API_ElementMemoHandles[field].name, element, step); });
}

gsroot::HandleTag ParamArrayTag(const Plan& plan, int record, Int32 element, int step)
{
    // Record 0 would become kind 32 and record 64 kind 96, neither of which HandleTagText reads as
    // a parameter array.
    if (record < 1 || record >= ParamArrays)
        return gsroot::NamedTag(MemoText(plan, ParamArrayName(record), element, step));
    return CodeOr(ParamArray + (gsroot::HandleTag)record, element, step,
                  [&] { return MemoText(plan, ParamArrayName(record), element, step); });
}

gsroot::HandleTag SelectionMarqueeTag(int step)
{
    return CodeOr(SelectionMarquee, 0, step, [&] { return "selection marquee" + WhenText(step); });
}

gsroot::HandleTag SelectionEntriesTag(int step)
{
    return CodeOr(SelectionEntries, 0, step, [&] { return "selection entries" + WhenText(step); });
}

gsroot::HandleTag ModuleAllocationTag(int step)
{
    return CodeOr(ModuleAllocation, 0, step, [&] {
        return "allocated by the module (" +
               (step > 0 ? "step " + std::to_string(step) : step == 0 ? std::string("start-up") : "shut-down") + ")";
    });
}

std::string HandleTagText(const Plan& plan, gsroot::HandleTag tag)
{
    // The mask drops bit 63, which is not part of the kind.
    const gsroot::HandleTag what = (tag >> (2 * FieldBits)) & 0x7F;
    const Int32 element = (Int32)((tag >> FieldBits) & FieldMask);
    const int step = (int)(tag & FieldMask) - 1;
    if (what >= MemoField && what < MemoField + MemoFields)
        return MemoText(plan, API_ElementMemoHandles[what - MemoField].name, element, step);
    if (what > ParamArray && what < ParamArray + ParamArrays)
        return MemoText(plan, ParamArrayName((int)(what - ParamArray)), element, step);
    switch (what) {
    case SelectionMarquee: return "selection marquee" + WhenText(step);
    case SelectionEntries: return "selection entries" + WhenText(step);
    case ModuleAllocation:
        return "allocated by the module (" +
               (step > 0 ? "step " + std::to_string(step) : step == 0 ? std::string("start-up") : "shut-down") + ")";
    default: return "handle tag " + std::to_string(tag);
    }
}

}  // namespace host
