/*
 * Times each command of the module and its floor on every plan size. MeasureCommands first builds
 * a list of runs, each made of three closures that prepare a session, do the work and check the
 * result, then has them measured together and files the medians by slot. The session pointer and
 * the palette's number are shared by the runs, so one run has to finish before the next prepares.
 */
#include "bench/CommandFigures.h"

#include "DGControl.h"
#include "bench/BenchErrors.h"
#include "bench/BenchPlan.h"
#include "bench/BenchSession.h"
#include "bench/Floors.h"
#include "session/AddOnProfile.h"

#include <map>
#include <memory>

namespace host {

std::vector<Figure> CommandFigureRows()
{
    // The order is fixed: MeasureCommands addresses the rows by number, 0 and 1 for the case
    // change, then a pair for each direction.
    std::vector<Figure> figures = {{"To Uppercase", "module", {}}, {"To Uppercase", "floor", {}}};
    for (const AlignCase& line : alignCases) {
        figures.push_back({std::string("align ") + line.name, "module", {}});
        figures.push_back({std::string("align ") + line.name, "floor", {}});
    }
    return figures;
}

void MeasureCommands(const BenchOptions& options, ReadyModule& module, std::vector<Figure>& figures,
                     std::ostream& err)
{
    std::map<int, std::vector<Element>> plans;
    // Built once for each size and only read afterwards, so every run of a size starts from the
    // same elements.
    for (int size : options.sizes)
        plans[size] = MakePlan(size);
    std::unique_ptr<BenchSession> run;
    Int16 palette = 0;
    // Indexed by direction, which starts at 1, so the first entry is a filler. Check compares the
    // title with that of the named change.
    const char* const titles[] = {"", "Align Vertical", "Align Horizontal", "Align Tangential"};

    std::vector<Timed> timed;
    std::vector<std::pair<size_t, int>> slots;  // the figure and the size of each
    for (int size : options.sizes) {
        // The closures run after these loops have ended, so what is declared inside a loop is
        // captured by copy and only the function's own variables by reference.
        auto fresh = [&, size](const AlignCase* line) {
            return [&, size, line] {
                run.reset();  // the one before ends first: sessions nest, never overlap
                run = std::make_unique<BenchSession>(plans.at(size), line);
            };
        };
        auto done = [&, size](const std::string& what, const char* title) {
            return [&, size, what, title] {
                run->Check(what + " on " + std::to_string(size) + " elements", title, (size_t)size);
                run.reset();
            };
        };
        timed.push_back({fresh(nullptr), [&] { module.Pick(ZarikAccessoriesProfile().uppercaseItem); }, done("To Uppercase", "To Uppercase")});
        slots.emplace_back(0, size);
        timed.push_back({fresh(nullptr), [&] { UppercaseFloor(*run->session); },
                         done("the floor of To Uppercase", "To Uppercase")});
        slots.emplace_back(1, size);

        for (size_t c = 0; c < sizeof alignCases / sizeof alignCases[0]; ++c) {
            const AlignCase* line = &alignCases[c];
            const std::string what = std::string("align ") + line->name;
            const char* title = titles[line->direction];
            auto openPalette = [&, fresh, line] {
                fresh(line)();
                module.Pick(ZarikAccessoriesProfile().alignItem);
                const std::vector<Int16> open = dg::OpenDialogs();
                if (open.empty())
                    throw BenchFailure("\"Align...\" opened no palette");
                // The last dialog listed is taken as the one just opened.
                palette = open.back();
                // The palette's opening is not part of the command.
                run->session->undo() = UndoHistory();
            };
            auto click = [&, line, what] {
                const dg::ActionResult clicked = dg::ClickItem(palette, DirectionItem("Align", line->name));
                if (!clicked.delivered)
                    throw BenchFailure(what + ": the direction button took no click: " + clicked.note);
            };
            auto closePalette = [&, done, what, title] {
                // The palette is closed while its session still exists, since done ends the
                // session.
                dg::CloseDialog(palette);
                done(what, title)();
            };
            timed.push_back({openPalette, click, closePalette});
            // For tangential, c = 2, the rows are 6 and this one's floor 7.
            slots.emplace_back(2 + 2 * c, size);
            timed.push_back({fresh(line), [&, line] { AlignFloor(*run->session, *line); },
                             done("the floor of " + what, title)});
            slots.emplace_back(3 + 2 * c, size);
        }
    }
    err << "commands and their floors at every size, " << options.warmups + options.repetitions << " rounds\n";
    const std::vector<double> medians = MeasureSideBySide(timed, options.warmups, options.repetitions);
    // The medians come in the order of timed, and slots grew in step with it.
    for (size_t i = 0; i < medians.size(); ++i)
        figures[slots[i].first].seconds[slots[i].second] = medians[i];
}

}  // namespace host
