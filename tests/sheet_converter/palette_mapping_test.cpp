// SPDX-License-Identifier: MIT
#include "palette_mapping.h"

#include <gtest/gtest.h>

#include "sheet_test_helpers.h"

namespace {

// Takes the colour as 0xRRGGBB; each cast keeps the low 8 bits, so 0xc8a037 is stored as 200, 160,
// 55.
void set_colour(sheet_palette &palette, size_t n, uint32_t rgb)
{
    palette.rgb[3 * n] = static_cast<uint8_t>(rgb >> 16);
    palette.rgb[3 * n + 1] = static_cast<uint8_t>(rgb >> 8);
    palette.rgb[3 * n + 2] = static_cast<uint8_t>(rgb);
}

// Entry n is (n, 1, 2), but for 9, which repeats the colour of 5.
sheet_palette game_palette()
{
    sheet_palette palette;
    for (size_t n = 0; n < 256; ++n)
        set_colour(palette, n, static_cast<uint32_t>(n << 16 | 0x0102));
    // Besides making 5 and 9 share a colour, this removes (9, 1, 2) from the palette, so the tests
    // can use 0x090102 as a missing colour.
    set_colour(palette, 9, 0x050102);
    return palette;
}

// Writes the pixel's colour alone and leaves the picture's own indices and palette as they are,
// which suits truecolour pictures.
void set_pixel(sheet_colour_picture &picture, size_t p, uint32_t rgb)
{
    picture.rgb[3 * p] = static_cast<uint8_t>(rgb >> 16);
    picture.rgb[3 * p + 1] = static_cast<uint8_t>(rgb >> 8);
    picture.rgb[3 * p + 2] = static_cast<uint8_t>(rgb);
}

// With `nearest`, each colour that the palette lacks takes its nearest
// entry, but never entry 0 unless it is 0's own colour; a pixel less than
// half opaque is the background.
TEST(map_to_palette, takes_a_colour_the_palette_lacks_to_its_nearest_entry_but_never_to_0)
{
    const sheet_palette game = game_palette(); // entry n is (n, 1, 2)
    struct nearest_case {
        uint32_t colour;
        uint8_t opacity;
        int index;
        bool moved;
    };
    const nearest_case cases[] = {
        {0x000102, 255, 0, false},                            // entry 0's own colour
        {0x000103, 255, 1, true},                             // one level off 0's: 1, not 0
        {0x000000, 255, 1, true},                             // black, nearer to 0 than to anything
        {0x2a0102, 255, 42, false},                           // in the palette
        {0x2a0203, 255, 42, true},                            // one level off in green and blue
        {0x800000, 255, 128, true},                           // nearest in red
        {0xffffff, 255, 255, true}, {0x2a0203, 100, 0, true}, // mostly transparent: the background
        {0x2a0203, 200, 42, true},  {0x2a0102, 0, 0, false},  // fully transparent
    };
    sheet_colour_picture picture;
    picture.alpha.assign(sheet_canvas_size, 255);
    for (size_t k = 0; k < std::size(cases); ++k) {
        set_pixel(picture, k, cases[k].colour);
        picture.alpha[k] = cases[k].opacity;
    }
    for (size_t k = std::size(cases); k < sheet_canvas_size; ++k)
        set_pixel(picture, k, 0x000102);
    palette_mapping mapping;
    map_to_palette(picture, game, mapping, true);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(mapping.missing[k], 0);
        EXPECT_EQ(mapping.canvas.bytes[k], cases[k].index);
        EXPECT_EQ(mapping.moved[k], cases[k].moved ? 1 : 0);
    }
    // What moved inside a 10 x 1 image is told, with the farthest move.
    const gob_bank bank = make_bank({{10, 1, 0, 0, std::vector<uint8_t>(10, 0)}});
    EXPECT_EQ(nearest_mapping_note(picture, mapping, bank, {{0, 0, 0}}),
              "--nearest took 7 pixels in the images, of 5 colours that the palette lacks, to their nearest entries; "
              "the farthest: #ffffffff at 6, 0 (image 1) took entry 255, #ff0102, 358.5 away");
    // Without it, the same colours are missing.
    map_to_palette(picture, game, mapping);
    EXPECT_TRUE(mapping.moved.empty());
    EXPECT_EQ(mapping.missing[1], 1);
    EXPECT_EQ(nearest_mapping_note(picture, mapping, bank, {{0, 0, 0}}), "");
}

TEST(map_to_palette, keeps_an_index_that_holds_the_colour_and_else_takes_the_lowest)
{
    const sheet_palette game = game_palette();
    // The picture's own palette: the game's, but with entries 3 and 7
    // swapped, 4 holding the repeated colour and 200 a colour the game lacks.
    sheet_colour_picture picture;
    picture.indexed = true;
    picture.palette = game;
    set_colour(picture.palette, 3, 0x070102);
    set_colour(picture.palette, 7, 0x030102);
    set_colour(picture.palette, 4, 0x050102);
    set_colour(picture.palette, 200, 0xc8a037);
    // Reordered, the picture's own index of a colour at two entries is
    // chance: 9 takes the lowest of its colour's entries, as 4 does.
    const std::pair<uint8_t, int> cases[] = {{9, 5}, {5, 5}, {3, 7}, {7, 3}, {4, 5}, {200, -1}, {0, 0}, {255, 255}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        picture.indices.bytes[k] = cases[k].first;
        for (size_t c = 0; c < 3; ++c)
            picture.rgb[3 * k + c] = picture.palette.rgb[3 * cases[k].first + c];
    }
    palette_mapping mapping;
    map_to_palette(picture, game, mapping);
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(mapping.missing[k], cases[k].second < 0 ? 1 : 0) << "own index " << int{cases[k].first};
        if (cases[k].second >= 0) {
            EXPECT_EQ(mapping.canvas.bytes[k], cases[k].second) << "own index " << int{cases[k].first};
        }
        // Own indices 4, 5 and 9 took the lowest of the two entries of their colour.
        const uint8_t own = cases[k].first;
        EXPECT_EQ(mapping.shared[k], own == 4 || own == 5 || own == 9 ? 1 : 0) << "own index " << int{cases[k].first};
    }
    // With the palette's order kept, every own index that holds its colour
    // stays, 9 too; a colour the palette lacks does not count against it.
    picture.palette = game;
    set_colour(picture.palette, 200, 0xc8a037);
    for (size_t k = 0; k < std::size(cases); ++k)
        if (cases[k].first == 3 || cases[k].first == 7 || cases[k].first == 4)
            picture.indices.bytes[k] = 5;
    map_to_palette(picture, game, mapping);
    EXPECT_EQ(mapping.canvas.bytes[0], 9);
    EXPECT_EQ(mapping.shared[0], 0);
    EXPECT_EQ(mapping.canvas.bytes[1], 5);
    EXPECT_EQ(mapping.shared[1], 0);
    EXPECT_EQ(mapping.missing[5], 1);

    // A truecolour pixel has no index of its own: the lowest index of its colour.
    sheet_colour_picture truecolour;
    set_pixel(truecolour, 0, 0x050102);
    set_pixel(truecolour, 1, 0x090102);
    set_pixel(truecolour, 2, 0xc8a037);
    set_pixel(truecolour, 3, 0xff0102);
    map_to_palette(truecolour, game, mapping);
    EXPECT_EQ(mapping.canvas.bytes[0], 5);
    EXPECT_EQ(mapping.shared[0], 1);
    EXPECT_EQ(mapping.shared[3], 0);
    EXPECT_EQ(mapping.missing[1], 1);
    EXPECT_EQ(mapping.missing[2], 1);
    EXPECT_EQ(mapping.canvas.bytes[3], 255);
    EXPECT_EQ(mapping.missing[3], 0);
}

TEST(check_cut_colours, names_the_first_missing_colour_inside_a_cut_rectangle_and_counts_them)
{
    const sheet_palette game = game_palette();
    sheet_colour_picture picture;
    for (size_t p = 0; p < sheet_canvas_size; ++p)
        set_pixel(picture, p, 0x000102);
    // Outside every rectangle, then inside image 2's, then inside image 1's.
    set_pixel(picture, 3 * 400 + 399, 0xffffff);
    set_pixel(picture, 11 * 400 + 22, 0xc8a037);
    set_pixel(picture, 12 * 400 + 21, 0x123456);
    set_pixel(picture, 1 * 400 + 3, 0x010203);
    palette_mapping mapping;
    map_to_palette(picture, game, mapping);
    const gob_bank bank = make_bank({{4, 2, 0, 0, {}}, {3, 3, 0, 0, {}}});
    const std::vector<sheet_placement> image_2_only = {{0, 100, 100}, {1, 20, 10}};
    std::vector<std::string> warnings;
    sheet_result result = check_cut_colours(picture, mapping, bank, image_2_only, "game.pcx", warnings);
    EXPECT_EQ(result.status, sheet_status::bad_input);
    EXPECT_EQ(result.reason, "image 2: the colour #c8a037 at 22, 11 is not in the palette game.pcx\n"
                             "2 pixels in the images have colours that the palette lacks; the first 2: "
                             "#c8a037 at 22, 11 (image 2), #123456 at 21, 12 (image 2)\n--nearest maps each colour "
                             "that the palette lacks to its nearest entry");
    result = check_cut_colours(picture, mapping, bank, {{0, 0, 0}, {1, 20, 10}}, "game.pcx", warnings);
    EXPECT_EQ(result.reason, "image 1: the colour #010203 at 3, 1 is not in the palette game.pcx\n"
                             "3 pixels in the images have colours that the palette lacks; the first 3: "
                             "#010203 at 3, 1 (image 1), #c8a037 at 22, 11 (image 2), #123456 at 21, 12 (image 2)\n"
                             "--nearest maps each colour that the palette lacks to its nearest entry");
    // One pixel alone, taken by two overlapping rectangles, is named once.
    result = check_cut_colours(picture, mapping, bank, {{0, 0, 0}, {1, 1, 0}}, "game.pcx", warnings);
    EXPECT_EQ(result.reason, "image 1: the colour #010203 at 3, 1 is not in the palette game.pcx\n--nearest maps each "
                             "colour that the palette lacks to its nearest entry");
    EXPECT_EQ(check_cut_colours(picture, mapping, bank, {{0, 100, 100}, {1, 30, 10}}, "game.pcx", warnings).status,
              sheet_status::ok);
    EXPECT_TRUE(warnings.empty());

    // Many missing pixels: the first five.
    for (size_t p = 0; p < 400; ++p)
        set_pixel(picture, p, 0xffffff);
    map_to_palette(picture, game, mapping);
    result = check_cut_colours(picture, mapping, bank, {{0, 0, 0}, {1, 20, 10}}, "game.pcx", warnings);
    EXPECT_EQ(result.reason, "image 1: the colour #ffffff at 0, 0 is not in the palette game.pcx\n"
                             "7 pixels in the images have colours that the palette lacks; the first 5: "
                             "#ffffff at 0, 0 (image 1), #ffffff at 1, 0 (image 1), #ffffff at 2, 0 (image 1), "
                             "#ffffff at 3, 0 (image 1), #010203 at 3, 1 (image 1)\n--nearest maps each colour that "
                             "the palette lacks to its nearest entry");
}

// The game palette, but entries 30 and 40 repeat the colour of 20 too.
sheet_palette palette_of_many_ties()
{
    sheet_palette game = game_palette();
    set_colour(game, 30, 0x140102);
    set_colour(game, 40, 0x140102);
    return game;
}

// A truecolour picture all of the colour of entry 0.
sheet_colour_picture picture_of_entry_0()
{
    sheet_colour_picture picture;
    for (size_t p = 0; p < sheet_canvas_size; ++p)
        set_pixel(picture, p, 0x000102);
    return picture;
}

TEST(check_cut_colours, warns_of_colours_that_stand_at_several_entries)
{
    // Entries 5 and 9 share a colour, and entries 20, 30 and 40 another.
    sheet_palette game = palette_of_many_ties();
    sheet_colour_picture picture = picture_of_entry_0();
    set_pixel(picture, 0, 0x140102);
    set_pixel(picture, 1, 0x140102);
    set_pixel(picture, 2, 0x050102);
    set_pixel(picture, 300, 0x050102); // outside the image
    palette_mapping mapping;
    map_to_palette(picture, game, mapping);
    const gob_bank bank = make_bank({{4, 1, 0, 0, {}}});
    std::vector<std::string> warnings;
    EXPECT_EQ(check_cut_colours(picture, mapping, bank, {{0, 0, 0}}, "game.pcx", warnings).status, sheet_status::ok);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "the colour #050102 stands at entries 5 and 9 of the palette game.pcx; its 1 pixel in "
                            "the images became index 5",
                            "the colour #140102 stands at entries 20, 30 and 40 of the palette game.pcx; its 2 pixels "
                            "in the images became index 20",
                        }));

    // A colour at many entries names the first eight.
    for (size_t n = 100; n < 200; ++n)
        set_colour(game, n, 0x000102);
    map_to_palette(picture, game, mapping);
    warnings.clear();
    check_cut_colours(picture, mapping, bank, {{0, 0, 0}}, "game.pcx", warnings);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "the colour #000102 stands at entries 0, 100, 101, 102, 103, 104, 105, 106 and 93 more "
                           "of the palette game.pcx; its 1 pixel in the images became index 0");
}

// Entries 5 and 9 share a colour, and 20, 30 and 40 another: the old bank's
// index wins where it is one of the entries of the pixel's colour.
TEST(settle_shared_by_old_bank, takes_the_old_index_where_it_has_the_colour)
{
    const sheet_palette game = palette_of_many_ties();
    sheet_colour_picture picture = picture_of_entry_0();
    // Image 1, 4 x 2 at 10, 0: five pixels of shared colours.
    for (size_t k : {10, 11, 12})
        set_pixel(picture, k, 0x140102);
    set_pixel(picture, 13, 0x050102);
    set_pixel(picture, 400 + 10, 0x050102);
    palette_mapping mapping;
    map_to_palette(picture, game, mapping);
    const std::vector<sheet_placement> cuts = {{0, 10, 0}};
    gob_bank bank = make_bank({{4, 2, 0, 0, {20, 20, 20, 5, 5, 0, 0, 0}}});
    // The old image, 3 x 1: 40 and 30 are of the colour, 9 is not; its
    // second row is gone, so the pixel below stays as mapped.
    const gob_bank old_bank = make_bank({{3, 1, 0, 0, {40, 9, 30}}});
    EXPECT_EQ(settle_shared_by_old_bank(mapping, old_bank, cuts, bank), 2u);
    EXPECT_EQ(bank.pixels[0], (std::vector<uint8_t>{40, 20, 30, 5, 5, 0, 0, 0}));
    std::vector<std::string> warnings;
    EXPECT_EQ(check_cut_colours(picture, mapping, bank, cuts, "game.pcx", warnings).status, sheet_status::ok);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "the colour #050102 stands at entries 5 and 9 of the palette game.pcx; its 2 pixels in "
                            "the images became index 5",
                            "the colour #140102 stands at entries 20, 30 and 40 of the palette game.pcx; its 1 pixel "
                            "in the images became index 20",
                        }));

    // Where nothing settles them, ties can be refused instead, naming the first.
    sheet_result refused = check_cut_colours(picture, mapping, bank, cuts, "recorded in sprites.txt", warnings, true);
    EXPECT_EQ(refused.status, sheet_status::bad_input);
    EXPECT_EQ(refused.reason, "image 1: the colour #140102 at 11, 0 stands at entries 20, 30 and 40 of the palette "
                              "recorded in sprites.txt\nneither the picture nor the old bank tells which\n3 "
                              "pixels in the images are such");

    // An old bank of fewer images settles nothing.
    EXPECT_EQ(settle_shared_by_old_bank(mapping, make_bank({}), cuts, bank), 0u);
}

} // namespace
