// {"picture": "busy"}: the plan as it is now, with the selection, the align
// lines drawn and the moves so far, as SVG, and each open dialog as PNG;
// kept in the record as "step-N-busy-plan.svg", "step-N-busy-<title>.png"
// and written with the results.
#include "run/steps/Steps.h"

#include "report/PlanPicture.h"
#include "run/steps/StepContext.h"
#include "util/Png.h"
#include "util/Text.h"


#include <set>

namespace host {

namespace {

PictureName Read(const Json& value, const ReadContext&, const std::string& where)
{
    const std::string name = String(value, where);
    // The name becomes part of file names, so slashes, dots and spaces are refused along with
    // capitals.
    if (name.empty() || name.size() > 64 || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") !=
                                                std::string::npos)
        Fail(where, "must be 1 to 64 lowercase letters, digits and '-' (a name, not a path), not " + QuotedExcerpt(name));
    return name;
}

// The title as a file name part: lowercase letters and digits, '-' between words.
std::string TitlePart(const std::string& title)
{
    // "Find & Replace..." becomes "find-replace": a run of other characters gives one '-', and
    // none at the start. Bytes outside ASCII count as such characters too.
    std::string part;
    for (unsigned char c : title) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z')
            part += (char)(c - 'A' + 'a');
        else if (keep)
            part += (char)c;
        else if (!part.empty() && part.back() != '-')
            part += '-';
    }
    while (!part.empty() && part.back() == '-')
        part.pop_back();
    // A title without any ASCII letter or digit leaves nothing, and the file name still needs a
    // part here.
    return part.empty() ? "dialog" : part;
}

void Run(const PictureName& name, const Step& step, StepContext& run)
{
    HostSession& session = run.Session();
    const std::string prefix = "step-" + std::to_string(step.number) + "-" + name + "-";

    // A copy, so that adding the change still open puts its moves in the picture without touching
    // the undo history.
    NamedChanges changes = session.undo().Closed();
    if (const NamedChange* open = session.undo().Open())
        changes.push_back(*open);
    PlanView view;
    view.title = "scenario " + run.ScenarioName() + ": step " + std::to_string(step.number) + ", " + Quoted(name);
    view.elements = session.plan().Elements();
    view.selection = session.plan().Selection();
    view.lines = session.Lines();
    view.moves = MovesOf(changes, session.plan().Elements());
    view.codePage = run.PlanCodePage();
    view.geometry = run.Geometry();
    std::vector<Picture> pictures = {{prefix + "plan.svg", PlanSvg(view)}};

    std::set<std::string> used;
    for (Int16 id : dg::OpenDialogs()) {
        std::optional<dg::DialogSnapshot> dialog = dg::Snapshot(id);
        std::optional<dg::Image> image = dg::RenderDialog(id);
        // A dialog that yields no snapshot or no image is passed over silently; the plan's picture
        // is kept regardless.
        if (!dialog || !image)
            continue;
        std::string part = TitlePart(dialog->title);
        // The first dialog of a title keeps the plain name; a second "Settings" with id 32600
        // becomes "settings-32600", so it does not share the first one's file name.
        if (!used.insert(part).second)
            part += "-" + std::to_string(id);
        std::string png = PngBytes(*image);
        // Empty bytes mean the encoding failed: that is noted as a problem, and the remaining
        // dialogs still get their pictures.
        if (png.empty()) {
            run.problems().Add("the picture of dialog " + std::to_string(id) + " could not be encoded");
            continue;
        }
        pictures.push_back({prefix + part + ".png", png});
    }

    std::string names;
    for (Picture& picture : pictures) {
        // The file name is read before the move below, which may leave the picture empty.
        names += (names.empty() ? "" : ", ") + picture.fileName;
        run.Keep(std::move(picture));
    }
    run.out << "step " << step.number << ": picture " << Quoted(name) << ": " << names << "\n";
}

}  // namespace

StepKind PictureStep()
{
    return MakeStepKind<PictureName>("picture", Read, Run);
}

}  // namespace host
