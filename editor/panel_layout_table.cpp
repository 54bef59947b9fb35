/*
 * Holds the hand-set section layout of the products and hands out one product's row by id. A row's
 * place in the table is its id, so the empty rows 0 and 1 must stay and a new row can only go at
 * the end without shifting others. computePanelLayout reads a row, adds the panel's origin and
 * turns it into rectangles; the numbers here are wishes it may adjust, since it levels
 * neighbouring sections and moves lower ones down where taller ones need the room.
 */
#include "editor/panel_layout.h"

namespace veskplugin
{

namespace
{
// One entry per product id 0 to 62: heading, x, y, width, columns: parameter positions.
const std::vector<std::vector<SectionSpec>> layoutTable {
    {}, // 0
    {}, // 1
    { // 2
        { "INPUT / IRON", 0, 0, 250, 2, { 0, 5 } },
        { "FEEDBACK TIMING", 265, 0, 420, 3, { 1, 2, 3 } },
        { "OUTPUT / PARALLEL", 700, 0, 300, 2, { 4, 6 } },
    },
    { // 3
        { "DETECTOR", 0, 0, 320, 2, { 0, 4, 1, 5 } },
        { "BUS TIMING", 335, 0, 320, 2, { 2, 3 } },
        { "MAKEUP / BLEND", 670, 0, 330, 2, { 6, 7 } },
    },
    { // 4
        { "VALVE INPUT", 0, 0, 300, 2, { 0, 3, 1, 5 } },
        { "PROGRAM TIMING", 315, 80, 360, 2, { 4, 2 } },
        { "RETURN", 690, 0, 310, 2, { 6, 7 } },
    },
    { // 5
        { "CRUSH ENGINE", 0, 0, 540, 3, { 0, 1, 2 } },
        { "PARALLEL RETURN", 555, 80, 445, 3, { 4, 3, 5 } },
    },
    { // 6
        { "ATTACK / SUSTAIN", 0, 0, 370, 2, { 0, 1 } },
        { "ENVELOPE DETECTION", 385, 50, 330, 2, { 2, 3 } },
        { "RETURN", 730, 100, 270, 2, { 4, 5 } },
    },
    { // 7
        { "OPEN / CLOSE", 0, 0, 350, 2, { 0, 5, 1, 6 } },
        { "GATE TIMING", 365, 0, 450, 3, { 4, 2, 3 } },
        { "BLEND", 830, 0, 170, 1, { 7 } },
    },
    { // 8
        { "SIBILANCE BAND", 0, 0, 420, 3, { 0, 4, 3 } },
        { "ATTENUATION", 435, 0, 565, 2, { 1, 2, 5, 6 } }, // to the panel's edge
    },
    { // 9
        { "INPUT / CEILING", 0, 0, 340, 2, { 3, 0 } },
        { "LOOKAHEAD", 355, 0, 200, 1, { 1 } },
        { "RECOVERY / MIX", 570, 70, 430, 2, { 2, 4 } },
    },
    { // 10
        { "CROSSOVERS", 0, 0, 280, 2, { 0, 1 } },
        { "LOW / MID / HIGH THRESHOLDS", 295, 0, 420, 3, { 2, 3, 4 } },
        { "LINKED RESPONSE", 730, 0, 270, 2, { 5, 6, 7 } },
    },
    { // 11
        { "LOW BOOST / CUT", 0, 0, 360, 3, { 0, 1, 2 } },
        { "HIGH BOOST / CUT", 375, 0, 450, 3, { 3, 4, 5, 6 } },
        { "TRIM", 840, 0, 160, 1, { 7 } },
    },
    { // 12
        { "LOW END", 0, 0, 260, 2, { 0, 1 } },
        { "MID BELL", 275, 0, 420, 3, { 2, 3, 4 } },
        { "HIGH / RETURN", 710, 0, 290, 2, { 5, 6, 7 } },
    },
    { // 13
        { "SHELF TURNOVER", 0, 0, 420, 2, { 0, 2 } },
        { "AIR GAIN", 435, 0, 220, 1, { 1 } },
        { "OUTPUT / MIX", 670, 0, 330, 2, { 3, 4 } },
    },
    { // 14
        { "SUBSONIC / RESONANCE", 0, 0, 330, 2, { 0, 3 } },
        { "FOUNDATION", 345, 40, 330, 2, { 1, 2 } },
        { "RETURN", 690, 0, 310, 2, { 4, 5 } },
    },
    { // 15
        { "SIX GAIN BANDS", 0, 0, 760, 6, { 0, 1, 2, 3, 4, 5 } },
        { "BAND GEOMETRY", 775, 0, 225, 1, { 6, 7 } },
    },
    { // 16
        { "LOW OCTAVES", 0, 0, 490, 6, { 0, 1, 2, 3, 4, 5 } },
        { "HIGH OCTAVES", 505, 0, 495, 6, { 6, 7, 8, 9, 10, 11 } },
        { "MASTER GAIN", 380, 200, 240, 1, { 12 } },
    },
    { // 17
        { "FOUR DYNAMIC RANGES", 0, 0, 560, 4, { 0, 1, 2, 3 } },
        { "BELL DETECTION", 575, 0, 425, 2, { 4, 5, 6, 7 } },
    },
    { // 18
        { "MID SHELVES", 0, 0, 240, 2, { 0, 1 } },
        { "SIDE SHELVES", 255, 0, 240, 2, { 2, 3 } },
        { "TURNOVERS", 510, 0, 240, 2, { 4, 5 } },
        { "RETURN", 765, 0, 235, 2, { 6, 7 } },
    },
    { // 19
        { "LADDER CORE", 0, 0, 470, 3, { 2, 0, 1 } },
        { "ENVELOPE FOLLOWER", 485, 70, 270, 2, { 3, 4 } },
        { "RETURN", 770, 0, 230, 2, { 5, 6 } },
    },
    { // 20
        { "VOWEL / MORPH", 0, 0, 280, 2, { 0, 1 } },
        { "MOTION", 295, 75, 280, 2, { 2, 3 } },
        { "RESONATORS / RETURN", 590, 0, 410, 2, { 4, 5, 6, 7 } },
    },
    { // 21
        { "RECORD / TRANSPORT", 0, 0, 420, 3, { 0, 1, 2 } },
        { "TAPE CHARACTER", 435, 65, 280, 2, { 3, 4 } },
        { "REPRO RETURN", 730, 0, 270, 2, { 5, 6 } },
    },
    { // 22
        { "MASTER RECORD", 0, 0, 290, 2, { 0, 3 } },
        { "HEAD / HIGH TRIM", 305, 0, 380, 2, { 1, 2 } },
        { "MASTER RETURN", 700, 80, 300, 2, { 4, 5 } },
    },
    { // 23
        { "CASSETTE CONDITION", 0, 0, 440, 3, { 1, 2, 3 } },
        { "RECORD / BANDWIDTH", 455, 60, 300, 2, { 0, 4 } },
        { "PLAYBACK", 770, 0, 230, 2, { 5, 6 } },
    },
    { // 24
        { "VALVE DRIVE", 0, 0, 250, 1, { 0 } },
        { "BIAS / TONE", 265, 85, 400, 2, { 1, 2 } },
        { "RETURN", 680, 0, 320, 2, { 3, 4 } },
    },
    { // 25
        { "CORE EXCITATION", 0, 70, 330, 2, { 0, 1 } },
        { "HF DAMPING", 345, 0, 260, 1, { 2 } },
        { "OUTPUT / MIX", 620, 70, 380, 2, { 3, 4 } },
    },
    { // 26
        { "INPUT / EMPHASIS", 0, 0, 400, 2, { 0, 1 } },
        { "DESK HEAT", 415, 0, 180, 1, { 2 } },
        { "BUS RETURN", 610, 0, 390, 2, { 3, 4 } },
    },
    { // 27
        { "DIODE PAIR", 0, 0, 480, 2, { 0, 1 } },
        { "TONE", 495, 65, 200, 1, { 2 } },
        { "CLIPPER RETURN", 710, 0, 290, 2, { 3, 4 } },
    },
    { // 28
        { "FUZZ / BIAS", 0, 0, 360, 1, { 0, 1 } },
        { "TONE SHAPING", 375, 80, 260, 1, { 2 } },
        { "RETURN", 650, 0, 350, 2, { 3, 4 } },
    },
    { // 29
        { "FOLD DEPTH", 0, 0, 300, 1, { 0 } },
        { "SYMMETRY / OFFSET", 315, 0, 420, 2, { 1, 2 } },
        { "RETURN", 750, 100, 250, 2, { 3, 4 } },
    },
    { // 30
        { "QUANTIZATION", 0, 0, 250, 1, { 0 } },
        { "SAMPLE CLOCK", 265, 0, 400, 2, { 1, 2 } },
        { "FILTER / RETURN", 680, 0, 320, 2, { 3, 4, 5 } },
    },
    { // 31
        { "CHAMBER GEOMETRY", 0, 0, 320, 2, { 0, 4 } },
        { "ARRIVAL / TAIL", 335, 0, 400, 3, { 2, 1, 3 } },
        { "STEREO RETURN", 750, 60, 250, 2, { 5, 6 } },
    },
    { // 32
        { "PLATE EXCITATION", 0, 0, 300, 2, { 2, 1 } },
        { "PLATE TAIL", 315, 80, 420, 3, { 0, 3, 4 } },
        { "RETURN", 750, 0, 250, 2, { 5, 6 } },
    },
    { // 33
        { "SPRING ASSEMBLY", 0, 0, 490, 3, { 0, 3, 4 } },
        { "DECAY / TONE", 505, 0, 250, 2, { 1, 2 } },
        { "RETURN", 770, 80, 230, 2, { 5, 6 } },
    },
    { // 34
        { "ROOM ARRIVAL", 0, 0, 320, 2, { 0, 4 } },
        { "EARLY / LATE FIELD", 335, 0, 420, 3, { 1, 3, 2 } },
        { "RETURN", 770, 0, 230, 2, { 5, 6 } },
    },
    { // 35
        { "HALL SCALE", 0, 0, 250, 1, { 0 } },
        { "DIFFUSE TAIL", 265, 0, 470, 3, { 1, 2, 4, 5 } },
        { "STEREO RETURN", 750, 0, 250, 2, { 3, 6 } },
    },
    { // 36
        { "ECHO LOOP", 0, 0, 300, 2, { 0, 1 } },
        { "TAPE PATH", 315, 0, 430, 3, { 2, 4, 3 } },
        { "RETURN", 760, 100, 240, 2, { 5, 6 } },
    },
    { // 37
        { "BUCKET CLOCK", 0, 0, 450, 3, { 0, 2, 4 } },
        { "REGENERATION", 465, 80, 290, 2, { 1, 3 } },
        { "RETURN", 770, 0, 230, 2, { 5, 6 } },
    },
    { // 38
        // The return's three controls in two columns, so that the row is two
        // controls high rather than three with the delays alone in it.
        { "LEFT DELAY", 0, 0, 180, 1, { 0 } },
        { "CROSSED FEEDBACK", 195, 60, 280, 2, { 2, 3 } },
        { "RIGHT DELAY", 490, 0, 180, 1, { 1 } },
        { "TONE / RETURN", 685, 0, 315, 2, { 4, 5, 6 } },
    },
    { // 39
        { "TAP 1", 0, 0, 190, 1, { 0, 1, 2 } },
        { "TAP 2", 202, 0, 190, 1, { 3, 4, 5 } },
        { "TAP 3", 404, 0, 190, 1, { 6, 7, 8 } },
        { "TAP 4", 606, 0, 190, 1, { 9, 10, 11 } },
        { "LOOP / RETURN", 808, 0, 192, 1, { 12, 13, 14 } },
    },
    { // 40
        { "PITCH FEEDBACK", 0, 0, 360, 2, { 0, 2 } },
        { "SCATTERING SPACE", 375, 0, 380, 3, { 4, 1, 3 } },
        { "RETURN", 770, 50, 230, 2, { 5, 6 } },
    },
    { // 41
        { "VOICE BANK", 0, 0, 370, 2, { 2, 4 } },
        { "MODULATION", 385, 60, 320, 2, { 0, 1 } },
        { "ENSEMBLE RETURN", 720, 0, 280, 2, { 3, 5 } },
    },
    { // 42
        { "ZERO CROSSING", 0, 0, 390, 3, { 0, 3, 5 } },
        { "SWEEP / FEEDBACK", 405, 0, 400, 3, { 4, 1, 2 } },
        { "MIX", 820, 90, 180, 1, { 6 } },
    },
    { // 43
        { "ALL-PASS BANK", 0, 0, 330, 2, { 0, 4 } },
        { "SWEEP", 345, 0, 270, 2, { 1, 2 } },
        { "REGEN / STEREO", 630, 60, 370, 3, { 3, 5, 6 } },
    },
    { // 44
        { "MOTOR", 0, 0, 280, 2, { 0, 1 } },
        { "HORN / BASS ROTOR", 295, 70, 430, 3, { 2, 4, 3 } },
        { "DRIVE / MIX", 740, 0, 260, 2, { 5, 6 } },
    },
    { // 45
        { "MOTION SHAPE", 0, 0, 450, 3, { 0, 1, 2 } },
        { "STEREO MOTION", 465, 0, 300, 2, { 3, 4 } },
        { "RETURN", 780, 50, 220, 1, { 5 } },
    },
    { // 46
        { "MID / SIDE", 0, 0, 340, 2, { 0, 3 } },
        { "BASS FOLD", 355, 90, 300, 2, { 1, 2 } },
        { "OUTPUT / MIX", 670, 0, 330, 2, { 4, 5 } },
    },
    { // 47
        { "MICRO PITCH", 0, 0, 330, 2, { 0, 1 } },
        { "GRAIN WINDOW", 345, 60, 230, 1, { 3 } },
        { "VOICE IMAGE", 590, 0, 410, 3, { 2, 4, 5 } },
    },
    { // 48
        { "SIDEBAND TUNING", 0, 0, 440, 3, { 0, 1, 3 } },
        { "RING BLEND", 455, 90, 230, 1, { 2 } },
        { "RETURN", 700, 0, 300, 2, { 4, 5 } },
    },
    { // 49
        { "FRONT", 0, 0, 210, 1, { 0 } },
        { "CLARITY", 225, 45, 210, 1, { 1 } },
        { "WEIGHT / BODY", 450, 90, 280, 2, { 2, 3 } },
        { "RETURN", 745, 0, 255, 2, { 4, 5 } },
    },
    { // 50
        { "TONAL TARGET", 0, 0, 460, 2, { 0, 1 } },
        { "CORRECTION", 475, 75, 280, 2, { 2, 3 } },
        { "RETURN", 770, 0, 230, 2, { 4, 5 } },
    },
    { // 51
        { "TONAL TARGET", 0, 0, 340, 1, { 0, 1 } },
        { "HARMONY VOICES", 355, 0, 400, 2, { 2, 3 } },
        { "IMAGE / RETURN", 770, 0, 230, 1, { 4, 5, 6 } },
    },
    { // 52
        { "PREAMP GAIN", 0, 0, 180, 1, { 0 } },
        { "TONE STACK", 195, 0, 420, 3, { 1, 2, 3 } },
        { "POWER / RETURN", 630, 70, 370, 3, { 4, 5, 6 } },
    },
    { // 53
        { "CABINET BAND LIMITS", 0, 0, 380, 2, { 0, 1 } },
        { "ROOM REFLECTIONS", 395, 90, 260, 1, { 2 } },
        { "RETURN", 670, 0, 330, 2, { 3, 4 } },
    },
    { // 54
        { "BASS DRIVE", 0, 60, 260, 1, { 0 } },
        { "THREE-BAND TONE", 275, 0, 440, 3, { 1, 2, 3 } },
        { "RETURN", 730, 60, 270, 2, { 4, 5 } },
    },
    { // 55
        { "DUAL OSCILLATOR", 0, 0, 360, 3, { 5, 6, 7 } },
        { "LADDER / KEY", 375, 0, 360, 2, { 8, 9, 10, 11 } },
        { "VIBRATO / IMAGE", 750, 0, 250, 2, { 12, 13, 14, 0 } },
        { "AMPLITUDE ENVELOPE", 0, 350, 1000, 4, { 1, 2, 3, 4 } }, // the panel's whole width
    },
    { // 56
        { "OSCILLATOR / SUB", 0, 0, 400, 3, { 5, 6, 7 } },
        { "FILTER", 415, 0, 400, 3, { 8, 9, 10 } },
        { "LEGATO", 830, 0, 170, 1, { 11, 12 } },
        { "AMPLITUDE / OUTPUT", 0, 350, 1000, 5, { 1, 2, 3, 4, 0 } },
    },
    { // 57
        { "OPERATOR 1", 0, 0, 180, 1, { 5 } },
        { "OPERATOR 2", 195, 0, 180, 1, { 6, 9 } },
        { "OPERATOR 3", 390, 0, 180, 1, { 7, 10 } },
        { "OPERATOR 4", 585, 0, 180, 1, { 8, 11, 12 } },
        { "FM STRUCTURE", 780, 0, 220, 1, { 13, 14, 15 } },
        { "AMPLITUDE / OUTPUT", 0, 500, 1000, 5, { 1, 2, 3, 4, 0 } },
    },
    { // 58
        { "SPECTRAL TABLE", 0, 0, 430, 3, { 5, 6, 7 } },
        { "SCAN", 445, 0, 270, 2, { 10, 11 } },
        { "FILTER", 730, 0, 270, 2, { 8, 9 } },
        { "AMPLITUDE / OUTPUT", 0, 200, 1000, 5, { 1, 2, 3, 4, 0 } }, // the panel's whole width
    },
    { // 59
        { "TINE MODES", 0, 0, 440, 3, { 5, 6, 7 } },
        { "PICKUP", 455, 65, 200, 1, { 10 } },
        { "TREMOLO", 670, 0, 330, 2, { 8, 9 } },
        { "AMPLITUDE / OUTPUT", 0, 200, 1000, 5, { 1, 2, 3, 4, 0 } }, // right under the row above
    },
    { // 60
        { "NINE HARMONIC DRAWBARS", 0, 0, 1000, 9, { 5, 6, 7, 8, 9, 10, 11, 12, 13 } },
        { "PERCUSSION / LEAKAGE", 0, 200, 480, 2, { 14, 15, 16, 17 } },
        { "ROTARY / OUTPUT", 495, 200, 505, 3, { 18, 19, 0 } },
        { "AMPLITUDE ENVELOPE", 495, 400, 505, 4, { 1, 2, 3, 4 } },
    },
    { // 61
        { "KICK / SNARE / CLAP", 0, 0, 490, 3, { 7, 8, 10 } },
        { "HAT / TOM / METAL", 505, 0, 495, 3, { 9, 11, 12 } },
        { "KIT / OUTPUT", 0, 200, 400, 3, { 5, 6, 0 } },
        { "ATTACK / BODY / TAIL", 415, 200, 585, 4, { 1, 2, 3, 4 } },
    },
    { // 62
        { "PITCH DROP", 0, 0, 430, 3, { 5, 6, 7 } },
        { "GLIDE", 445, 70, 200, 1, { 8 } },
        { "DRIVE / CLICK", 660, 0, 340, 2, { 9, 10 } },
        { "AMPLITUDE / OUTPUT", 0, 200, 1000, 5, { 1, 2, 3, 4, 0 } }, // right under the row above, the whole width
    },
};
} // namespace

// The y values follow from computePanelLayout's heights. A row of knobs is 148 high and a heading
// 38, so a section one control high takes 186 and, with the gap of 14, the next can start at 200.
// Two controls high gives 334 + 14 = 348, hence the 350 in 55 and 56; three give 482 + 14 = 496,
// hence the 500 in 57. A y under 150 counts as 0 there, so offsets such as 60 or 80 don't move a
// section. Faders make a row taller, and the sections beneath are then pushed down from these
// values.
const std::vector<SectionSpec>& layoutRowFor (int productId)
{
    // The result is a reference, so the empty row needs storage that outlives the call; a
    // temporary would dangle. An empty row is no error for computePanelLayout: it then gives each
    // parameter, up to its limit of 32, a full-width section of its own below the panel's top. The
    // same happens to a single parameter whose position is left out of its product's row, so an
    // extra "ADDITIONAL CONTROL" section on a panel points to a gap in the table.
    static const std::vector<SectionSpec> none;
    // Negative ids have to be turned away before the cast below, which would make a huge index of
    // them. The upper limit comes from the table itself, so a row added at the end is reachable
    // with no change here: with rows 0 to 62 the size is 63, id 62 passes and 63 gets the empty
    // row.
    if (productId < 0 || productId >= (int) layoutTable.size())
        return none;
    // The table is const and lives as long as the program, so callers may keep the reference. When
    // editing a row, list its sections from top to bottom, because a section is pushed down only
    // by those listed before it. Positions fill the columns from left to right and then downwards,
    // in the order given: { 0, 4, 1, 5 } in two columns puts 0 and 4 above 1 and 5. A position
    // named twice keeps only the last place, and x plus width should stay within 1000, the panel's
    // inner width.
    return layoutTable[(size_t) productId];
}

} // namespace veskplugin
