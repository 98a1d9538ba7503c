// What a drawing's elements look like (DxfShapes, PlanGeometry): inserts
// placed, scaled, turned and laid out in their grid, a block bomb and a
// block inserting itself bounded, an element moved drawn moved, and what
// cannot be drawn left to the element's box. The mapping of whole drawings
// is held to ezdxf's rendering by tests/dxf/pictures_against_ezdxf.py.
#include "HostRecords.h"
#include "scenario/dxf/DxfPlan.h"
#include "scenario/dxf/DxfShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace host::dxf {
namespace {

std::string Drawing(const std::string& blocks, const std::string& entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
           "0\nENDSEC\n0\nEOF\n";
}

struct Drawn {
    std::shared_ptr<PlanDrawing>  plan;
    std::vector<Element>          elements;
    std::shared_ptr<PlanGeometry> geometry;
};

Drawn Draw(const std::string& bytes)
{
    Drawn drawn;
    drawn.plan = PlanOfDrawing(ReadDrawingBytes(bytes, "test.dxf"));
    drawn.elements = drawn.plan->elements;
    for (size_t k = 0; k < drawn.elements.size(); ++k)
        drawn.elements[k].index = (Int32)k + 1;
    drawn.geometry = GeometryOf(*drawn.plan, drawn.elements);
    return drawn;
}

// The points of element k's paths, moved to box.
std::vector<std::pair<double, double>> Points(const Drawn& drawn, size_t k, const Box& box)
{
    std::vector<std::pair<double, double>> points;
    const ElementShape shape = drawn.geometry->Shape(k, box);
    for (size_t p = 0; p < shape.pathCount; ++p)
        for (uint32_t i = 0; i < shape.paths[p].count; ++i)
            points.emplace_back(drawn.geometry->X(shape.paths[p].first + i) + shape.dx,
                                drawn.geometry->Y(shape.paths[p].first + i) + shape.dy);
    return points;
}

const std::string lineBlock = "0\nBLOCK\n2\nL\n10\n1\n20\n0\n0\nLINE\n8\n0\n10\n1\n20\n0\n11\n2\n21\n0\n0\nENDBLK\n";

TEST(DxfShapes, InsertsArePlacedScaledTurnedAndLaidOutInTheirGrid)
{
    struct Case {
        const char*                            insert;  // the INSERT's groups after its block name
        std::vector<std::pair<double, double>> points;
    };
    // The block's line runs from its base point (1, 0) one unit along x.
    const Case cases[] = {
        {"10\n5\n20\n5\n", {{5, 5}, {6, 5}}},
        {"10\n5\n20\n5\n41\n3\n", {{5, 5}, {8, 5}}},                  // scaled in x
        {"10\n5\n20\n5\n50\n90\n", {{5, 5}, {5, 6}}},                 // turned counter-clockwise
        {"10\n5\n20\n5\n41\n-1\n", {{5, 5}, {4, 5}}},                 // mirrored
        {"10\n0\n20\n0\n70\n2\n71\n2\n44\n10\n45\n20\n",             // 2 columns 10 apart, 2 rows 20 apart
         {{0, 0}, {1, 0}, {0, 20}, {1, 20}, {10, 0}, {11, 0}, {10, 20}, {11, 20}}},
    };
    for (const Case& c : cases) {
        const Drawn drawn = Draw(Drawing(lineBlock, std::string("0\nINSERT\n5\n2A\n8\n0\n2\nL\n") + c.insert));
        std::vector<std::pair<double, double>> points = Points(drawn, 0, drawn.elements[0].box);
        for (auto& [x, y] : points)
            x = std::round(x * 1e9) / 1e9, y = std::round(y * 1e9) / 1e9;
        std::sort(points.begin(), points.end());
        std::vector<std::pair<double, double>> expected = c.points;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(points, expected) << c.insert;
    }
}

TEST(DxfShapes, AMovedElementIsDrawnMovedAndWhatCannotBeDrawnIsItsBox)
{
    const Drawn drawn = Draw(Drawing("", "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n11\n4\n21\n2\n"
                                         "0\nTEXT\n5\n2B\n8\n0\n10\n1\n20\n1\n40\n2\n1\nDoor\n"
                                         "0\n3DSOLID\n5\n2C\n8\n0\n"));
    ASSERT_EQ(drawn.elements.size(), 3u);
    const Box moved = Moved(drawn.elements[0].box, 10, -5);
    EXPECT_EQ(Points(drawn, 0, moved), (std::vector<std::pair<double, double>>{{10, -5}, {14, -3}}));
    const ElementShape text = drawn.geometry->Shape(1, drawn.elements[1].box);
    ASSERT_EQ(text.textCount, 1u);
    EXPECT_EQ(text.texts[0].text, GeometryText::OwnText) << "a case change of the text shows";
    EXPECT_DOUBLE_EQ(text.texts[0].height, 2);
    EXPECT_FALSE(drawn.geometry->Has(2)) << "an entity of a type the host does not know is its box";
}

// An insert scaled past a double's range: its points are none a double
// holds, and it is drawn as its box, on the 32-bit build too (where they
// are finite in the x87 unit's 80 bits until stored). Found by fuzzing.
TEST(DxfShapes, PointsPastADoublesRangeAreNotDrawn)
{
    const std::string block = "0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n10\n5\n21\n5\n0\nENDBLK\n";
    for (const char* scale : {"41\n1e308\n42\n1e308\n", "42\n1e308\n", "41\n-1e308\n50\n45\n"}) {
        const Drawn drawn = Draw(Drawing(block, std::string("0\nINSERT\n5\n2C\n8\n0\n2\nB\n10\n0\n20\n0\n") + scale));
        for (size_t k = 0; k < drawn.elements.size(); ++k)
            for (const auto& [x, y] : Points(drawn, k, drawn.elements[k].box))
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << scale << ": element " << k << " at " << x << ", " << y;
    }
}

// A multileader whose leader begins again inside a line not ended: the
// new leader's vertices are its own (they went to a line cleared with the
// leader before). Found by fuzzing.
TEST(DxfShapes, AMultileaderBegunAgainInsideALineIsRead)
{
    const Drawn drawn = Draw(Drawing("", "0\nMULTILEADER\n5\n2A\n8\n0\n300\nCONTEXT_DATA{\n"
                                         "302\nLEADER{\n304\nLEADER_LINE{\n10\n0\n20\n0\n"
                                         "302\nLEADER{\n10\n1\n20\n2\n304\nLEADER_LINE{\n10\n5\n20\n5\n305\n}\n"
                                         "303\n}\n301\n}\n"));
    ASSERT_EQ(drawn.elements.size(), 1u);
    EXPECT_EQ(Points(drawn, 0, drawn.elements[0].box), (std::vector<std::pair<double, double>>{{5, 5}, {1, 2}}));
}

// Nine levels of blocks each inserting the next 30 times (30^9 lines), and
// a block inserting itself: drawn within their budgets, at once.
TEST(DxfShapes, BlockBombsAndBlocksInsertingThemselvesAreBounded)
{
    std::string blocks;
    for (int level = 0; level < 9; ++level) {
        blocks += "0\nBLOCK\n2\nB" + std::to_string(level) + "\n10\n0\n20\n0\n";
        for (int copy = 0; copy < 30; ++copy)
            blocks += "0\nINSERT\n8\n0\n2\nB" + std::to_string(level + 1) + "\n10\n" + std::to_string(copy) + "\n20\n0\n";
        blocks += "0\nENDBLK\n";
    }
    blocks += "0\nBLOCK\n2\nB9\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n";
    blocks += "0\nBLOCK\n2\nSELF\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
              "0\nINSERT\n8\n0\n2\nSELF\n10\n2\n20\n0\n0\nENDBLK\n";
    const Drawn drawn = Draw(Drawing(blocks, "0\nINSERT\n5\n2A\n8\n0\n2\nB0\n10\n0\n20\n0\n"
                                             "0\nINSERT\n5\n2B\n8\n0\n2\nSELF\n10\n0\n20\n0\n"));
    EXPECT_FALSE(drawn.geometry->Has(0)) << "past its budget: drawn as its box";
    EXPECT_LE(drawn.geometry->PointCount(), ElementPointBudget);
    EXPECT_EQ(Points(drawn, 1, drawn.elements[1].box).size(), 2u) << "the block once, its insert of itself not followed";

    // Fifty elements each inserting the bomb spend the whole plan's budget
    // (fifty times the budget of one took half a minute): the bombs and
    // what follows them are drawn as their boxes.
    std::string bombs;
    for (int k = 0; k < 50; ++k)
        bombs += "0\nINSERT\n5\n" + std::to_string(100 + k) + "\n8\n0\n2\nB0\n10\n0\n20\n0\n";
    const Drawn many = Draw(Drawing(blocks, bombs + "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n11\n4\n21\n2\n"));
    ASSERT_EQ(many.elements.size(), 51u);
    EXPECT_FALSE(many.geometry->Has(50)) << "the plan's budget spent";
}

}  // namespace
}  // namespace host::dxf
