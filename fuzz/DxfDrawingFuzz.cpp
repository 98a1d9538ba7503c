// A DXF drawing as zarik-host reads it into a plan, and the write-back of a
// run's changes into it. Whatever the bytes, the reader either gives a plan
// or throws DxfError with a message; a plan's every box is finite, and only
// texts and labels have texts; its geometry (DxfShapes) is drawn within its
// budget, every point of it finite. Then, as a run would:
//   - a run that changes nothing writes the drawing back byte for byte;
//   - the module's case change of every editable text reads back as the
//     same plan with those texts in capitals, every box as it was;
//   - moves and edits that change texts' lengths (new lines among them)
//     write a drawing that reads back as a plan of the same elements.
#include "Finding.h"
#include "HostRecords.h"
#include "util/NumberText.h"
#include "util/Text.h"
#include "scenario/dxf/DxfPlan.h"
#include "scenario/dxf/DxfShapes.h"
#include "scenario/dxf/DxfWriteBack.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace {

using host::Element;
using host::dxf::PlanDrawing;

std::shared_ptr<PlanDrawing> Read(const std::string& bytes, const char* what)
{
    try {
        return host::dxf::PlanOfDrawing(host::dxf::ReadDrawingBytes(bytes, "fuzz.dxf"));
    } catch (const host::dxf::DxfError& error) {
        if (std::string(error.what()).empty())
            fuzz::Fatal(std::string(what) + ": a refusal without its message");
        if (std::strcmp(what, "the drawing") != 0)
            fuzz::Fatal(std::string(what) + " is refused: " + error.what());
    } catch (const std::exception& error) {
        fuzz::Fatal(std::string(what) + ": the reader let through: " + error.what());
    }
    return nullptr;
}

void CheckPlan(const PlanDrawing& plan, const char* what)
{
    if (plan.sources.size() != plan.elements.size())
        fuzz::Fatal(std::string(what) + ": elements without their sources");
    for (const Element& element : plan.elements) {
        if (!host::IsFinite(element.box))
            fuzz::Fatal(std::string(what) + ": element " + element.id + " has the box " + host::BoxText(element.box));
        if (element.text && !host::TypeHasText(element.typeID))
            fuzz::Fatal(std::string(what) + ": element " + element.id + " has a text but is no text or label");
    }
}

bool SameBox(const host::Box& a, const host::Box& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return text;
}

// The same elements in the same order and of the same types; with ids, of
// the same ids but those named by their line (an MTEXT written anew in
// chunks of another size moves the lines after it). An element whose text
// became longer may have become one the host cannot place (of no type): a
// text's box grows with it, and may grow beyond the numbers a box holds.
void CheckSameElements(const std::vector<Element>& was, const std::vector<Element>& now, bool ids, const char* what)
{
    if (was.size() != now.size())
        fuzz::Fatal(std::string(what) + ": " + std::to_string(now.size()) + " elements, not " +
                    std::to_string(was.size()));
    for (size_t k = 0; k < was.size(); ++k) {
        const bool grown = was[k].text && now[k].typeID == API_ZombieElemID;
        if (was[k].typeID != now[k].typeID && !grown)
            fuzz::Fatal(std::string(what) + ": element " + was[k].id + " changed its type");
        if (ids && was[k].id != now[k].id && was[k].id.rfind("line-", 0) != 0)
            fuzz::Fatal(std::string(what) + ": element " + was[k].id + " came back as " + now[k].id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::shared_ptr<PlanDrawing> plan = Read(bytes, "the drawing");
    if (!plan)
        return 0;
    CheckPlan(*plan, "the drawing");
    std::vector<Element>& before = plan->elements;
    for (size_t k = 0; k < before.size(); ++k)
        before[k].index = (Int32)k + 1;  // as the scenario numbers them

    const std::shared_ptr<host::PlanGeometry> geometry = host::dxf::GeometryOf(*plan, before);
    if (geometry->Elements() != before.size() || geometry->PointCount() > host::dxf::PlanPointBudget)
        fuzz::Fatal("the geometry is not one element each, or is past its budget");
    for (size_t k = 0; k < before.size(); ++k) {
        const host::ElementShape shape = geometry->Shape(k, before[k].box);
        for (size_t p = 0; p < shape.pathCount; ++p)
            for (uint32_t i = 0; i < shape.paths[p].count; ++i)
                if (!std::isfinite(geometry->X(shape.paths[p].first + i)) ||
                    !std::isfinite(geometry->Y(shape.paths[p].first + i)))
                    fuzz::Fatal("element " + before[k].id + " has a point no double holds");
    }

    if (host::dxf::WrittenBack(*plan, before, before) != bytes)
        fuzz::Fatal("a run that changed nothing rewrote the drawing");

    // The module's case change.
    std::vector<Element> upper = before;
    for (Element& element : upper)
        if (element.text && element.editable &&
            (element.typeID == API_TextID ||
             (element.typeID == API_LabelID && element.labelKind == API_LabelKind_Text)))
            element.text = AsciiUpper(*element.text);
    const std::string cased = host::dxf::WrittenBack(*plan, before, upper);
    if (const std::shared_ptr<PlanDrawing> again = Read(cased, "the drawing after a case change")) {
        CheckPlan(*again, "the drawing after a case change");
        CheckSameElements(upper, again->elements, true, "the drawing after a case change");
        for (size_t k = 0; k < upper.size(); ++k) {
            if (again->elements[k].text != upper[k].text) {
                const auto [got, wanted] =
                    host::QuotedDifference(again->elements[k].text.value_or(""), upper[k].text.value_or(""));
                fuzz::Fatal("after a case change, element " + upper[k].id + " reads " + got + ", not " + wanted);
            }
            if (!SameBox(again->elements[k].box, upper[k].box))
                fuzz::Fatal("after a case change, element " + upper[k].id + " is at " +
                            host::BoxText(again->elements[k].box) + ", not " + host::BoxText(upper[k].box));
        }
    }

    // Moves, as the align command makes them (the box's corner moved), and
    // edits of other lengths, chosen by each element's place in the plan.
    static const double moves[] = {1, -2.5, 1000, 0.1, -123456.789, 1e-9};
    std::vector<Element> edited = before;
    for (size_t k = 0; k < edited.size(); ++k) {
        Element& element = edited[k];
        if (!element.editable)
            continue;
        const size_t pick = (k * 7 + size) % 11;
        if (pick < 6) {
            const double dx = moves[pick], dy = moves[(pick + 3) % 6];
            const host::Box moved = host::Moved(element.box, dx, dy);
            if (host::IsFinite(moved))
                element.box = moved;
        }
        if (element.text) {
            if (pick % 3 == 0)
                *element.text += "x";
            else if (pick % 3 == 1 && !element.text->empty())
                element.text->pop_back();
            else
                *element.text = "a\n" + *element.text + std::string(300, 'y');
        }
    }
    const std::string written = host::dxf::WrittenBack(*plan, before, edited);
    if (const std::shared_ptr<PlanDrawing> again = Read(written, "the drawing after moves and edits")) {
        CheckPlan(*again, "the drawing after moves and edits");
        CheckSameElements(edited, again->elements, false, "the drawing after moves and edits");
    }
    return 0;
}
