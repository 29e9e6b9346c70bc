// The project loader: the file format, the order of its resets, and the refusals of files and
// counts that do not fit.
#include <cstring>

#include "script/project_fixture.h"

namespace testsupport {
namespace {

using ProjectLoaderTest = ProjectTest;

// The leftover count of 7 shows that the load itself sets the count to 0, even when the file
// brings no records to overwrite the old ones.
TEST_F(ProjectLoaderTest, AnEmptyProjectLoadsWithNoSpriteSetsNoObjectsAndTheStandardPalette) {
    objects.count = 7;  // left over from an earlier stage
    ProjectBuilder p;
    p.terrainLayer = 3;
    writeProject("EMPTY.PRJ", p);

    EXPECT_EQ(loadProject("EMPTY.PRJ"), 1);
    EXPECT_EQ(objects.count, 0);
    EXPECT_EQ(scriptProgram.codeLength, 0);
    EXPECT_EQ(terrainLayer, 3);
    EXPECT_STREQ(projectStack.currentName, "EMPTY.PRJ");
    EXPECT_STREQ(projectStack.currentPalette, "STANDARD.PLT");
}

// A record is copied as one block of 248 bytes, so the in-memory layout has to match the file's,
// padding included. Only the slots below the new count are written, which is why code reading the
// records must stop at objects.count.
TEST_F(ProjectLoaderTest, RecordsLoadByteForByteWithTheirTimersAndStaleSlotsStay) {
    RecordBytes a = placedRecord(10, 1, 120.5, 300.25, 2, 3, 1);
    a.setDouble(rec::animTimer, 7).setDouble(rec::stateTimer, 12).setDouble(rec::airborne, 1);
    a.setDouble(rec::verticalSpeed, -350.5).setInt(rec::boxLeft, 44).setInt(rec::hitState, 2);
    a.setInt(12, 0x5a5a5a5a).setInt(156, -1);  // the padding words travel too
    RecordBytes b = placedRecord(300, 2, 10, 20);
    b.setInt(rec::counter, 49).setInt(rec::removeFlag, 1).setDouble(rec::lifeTimer, 3);
    objects.records[2].kind = 777;  // a stale slot above the loaded ones

    ProjectBuilder p;
    p.records = {a, b};
    p.palette = "DESERT.PLT";
    writeProject("RECS.PRJ", p);
    ASSERT_EQ(loadProject("RECS.PRJ"), 1);

    ASSERT_EQ(objects.count, 2);
    EXPECT_EQ(std::memcmp(&objects.records[0], a.bytes, 248), 0);
    EXPECT_EQ(std::memcmp(&objects.records[1], b.bytes, 248), 0);
    EXPECT_EQ(objects.records[2].kind, 777);
    EXPECT_EQ(objects.records[0].animTimer, 7.0);
    EXPECT_EQ(objects.records[1].counter, 49);
    EXPECT_STREQ(projectStack.currentPalette, "DESERT.PLT");
}

// The loader decides by projectStack.depth what survives. At depth 0 the script starts afresh; at
// depth 1 it runs on behalf of a caller, whose variables and modes have to be there still when it
// returns.
TEST_F(ProjectLoaderTest, ATopLevelLoadClearsTheVariablesAndModesWhileANestedLoadKeepsThem) {
    writeScene("A.PRJ", "변수 a\n대입(a, 7)\n");
    for (int depth : {0, 1}) {
        SCOPED_TRACE(depth);
        resetAll();
        ASSERT_EQ(loadProject("A.PRJ"), 1);
        passes(1);
        ASSERT_EQ(variable("a"), 7);
        // Each value set here differs from the one a reset gives, such as 4 against -1 for
        // followObject, so a field that was reset cannot be mistaken for one that was kept.
        scriptState.followObject = 4;
        scriptState.manualMode = 0;
        std::strcpy(scriptState.backImageName, "SKY.BMP");
        scriptState.faceSet = 2;
        scriptState.backMode = 3;
        scriptState.killCount = 5;
        scriptState.frameRate = 60;
        objects.playerIndex = 3;
        // Raising the depth by hand stands in for a call. No entry is pushed, so the next load
        // shows only how the loader itself treats the depth.
        projectStack.depth = depth;

        ASSERT_EQ(loadProject("A.PRJ"), 1);
        EXPECT_EQ(variableTable.values[0], depth == 0 ? 0 : 7);
        EXPECT_EQ(variableTable.count, depth == 0 ? 1 : 2);  // a nested load declares again
        EXPECT_EQ(scriptState.followObject, depth == 0 ? -1 : 4);
        EXPECT_EQ(scriptState.manualMode, depth == 0 ? 1 : 0);
        EXPECT_STREQ(scriptState.backImageName, depth == 0 ? "FALSE" : "SKY.BMP");
        // Every load: no face, no back picture drawn, kills counted afresh, player record 0.
        EXPECT_EQ(scriptState.faceSet, -1);
        EXPECT_EQ(scriptState.backMode, 0);
        EXPECT_EQ(scriptState.killCount, 0);
        EXPECT_EQ(scriptState.pc, 0);
        EXPECT_EQ(objects.playerIndex, 0);
        EXPECT_EQ(scriptState.frameRate, 60);  // no load touches the rate
        projectStack.depth = 0;
    }
}

// The old stage is cleared even though the load returns 0, and the current name becomes that of
// the missing file. A caller cannot fall back on the previous stage after this failure, unlike
// after a name that is too long.
TEST_F(ProjectLoaderTest, AFileThatCannotBeOpenedLeavesTheStageEmpty) {
    writeScene("A.PRJ", "변수 a\n대입(a, 7)\n", {placedRecord(1, 0, 5, 5)});
    ASSERT_EQ(loadProject("A.PRJ"), 1);
    passes(1);

    EXPECT_EQ(loadProject("MISSING.PRJ"), 0);
    EXPECT_EQ(objects.count, 0);
    EXPECT_EQ(scriptProgram.codeLength, 0);
    EXPECT_EQ(scriptProgram.source[0], 0);
    EXPECT_EQ(variableTable.count, 0);
    EXPECT_STREQ(projectStack.currentName, "MISSING.PRJ");

    // A name from a script cannot leave the data directory.
    ProjectBuilder outside;
    // The file is a valid project with one record, placed beside DATA, so a load that followed the
    // path upwards would give a count of 1.
    outside.records = {placedRecord(1, 0, 5, 5)};
    writeFile(data_.file("OUT.PRJ"), outside.bytes());
    EXPECT_EQ(loadProject("..//OUT.PRJ"), 0);
    EXPECT_EQ(objects.count, 0);
}

// A file that ends early, or announces a count its table cannot hold, yields the fields before
// the point where the reading stopped and nothing after it.
TEST_F(ProjectLoaderTest, ShortFilesAndOversizedCountsLoadWhatComesBeforeTheCut) {
    ProjectBuilder whole;
    whole.tileSet = "T.TIL";
    whole.spriteSets = {"P.SPR"};
    whole.records = {placedRecord(1, 0, 1, 1), placedRecord(2, 0, 2, 2)};
    whole.script = scriptText("수동모드\n");
    whole.terrainLayer = 4;
    whole.palette = "ICE.PLT";
    const std::string bytes = whole.bytes();
    // The records follow two names of 14 bytes, the sprite set count, one sprite set name and the
    // record count: 28 + 4 + 14 + 4 = 50. Two records and the script length put the script at 50 +
    // 496 + 4 = 550.
    const size_t recordsAt = 28 + 4 + 14 + 4, scriptAt = recordsAt + 2 * 248 + 4;

    struct Case {
        const char* what;
        std::string file;
        int32_t objects, scriptLength;
        bool terrain;
        const char* palette;
    };
    ProjectBuilder tooManySets = whole, tooManyRecords = whole, negativeRecords = whole,
                   scriptTooLong = whole;
    tooManySets.spriteSetCountOverride = 101;
    tooManyRecords.objectCountOverride = 1001;
    negativeRecords.objectCountOverride = -1;
    scriptTooLong.scriptLengthOverride = 510000;
    // The numbers are the whole records and the script bytes that survive. The cut at 50 + 248 +
    // 100 falls inside the second record, so one is kept and the partial one dropped, whereas a
    // script or palette name keeps the bytes it has.
    const Case cases[] = {
        {"whole", bytes, 2, 10, true, "ICE.PLT"},
        {"no palette", bytes.substr(0, bytes.size() - 14), 2, 10, true, "STANDARD.PLT"},
        {"palette cut", bytes.substr(0, bytes.size() - 10), 2, 10, true, "ICE."},
        {"cut before the terrain layer", bytes.substr(0, scriptAt + 10 + 2), 2, 10, false,
         "STANDARD.PLT"},
        {"cut inside the script", bytes.substr(0, scriptAt + 4), 2, 4, false, "STANDARD.PLT"},
        {"cut inside record 1", bytes.substr(0, recordsAt + 248 + 100), 1, 0, false,
         "STANDARD.PLT"},
        {"cut inside the first name", bytes.substr(0, 5), 0, 0, false, "STANDARD.PLT"},
        {"101 sprite sets", tooManySets.bytes(), 0, 0, false, "STANDARD.PLT"},
        {"1001 records", tooManyRecords.bytes(), 0, 0, false, "STANDARD.PLT"},
        {"-1 records", negativeRecords.bytes(), 0, 0, false, "STANDARD.PLT"},
        {"script of 510000 bytes", scriptTooLong.bytes(), 2, 0, false, "STANDARD.PLT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectFileContents contents;
        // The palette may be absent: a file ending right after the terrain layer still parses as
        // complete. One that ends within the palette name fails, though the part read, "ICE.", is
        // kept.
        EXPECT_EQ(parseProjectFile(c.file, contents),
                  std::string(c.what) == "whole" || std::string(c.what) == "no palette");
        EXPECT_EQ(contents.objectCount, c.objects);
        EXPECT_EQ(contents.scriptLength, c.scriptLength);
        EXPECT_EQ(contents.hasTerrainLayer, c.terrain);
        EXPECT_EQ(contents.paletteName, c.palette);

        // The loader takes exactly that much.
        resetAll();
        // A value other than the file's 4, so that a load which never reaches the terrain layer
        // shows by leaving the 1 in place.
        terrainLayer = 1;
        writeRaw("CUT.PRJ", c.file);
        // The load reports success even where the parse returned false; its 0 is for a file that
        // cannot be opened or a name it refuses.
        EXPECT_EQ(loadProject("CUT.PRJ"), 1);
        EXPECT_EQ(objects.count, c.objects);
        // The source has to end in a zero right after the bytes that were read, also when the
        // script was cut short or refused.
        EXPECT_EQ(std::strlen(scriptProgram.source), static_cast<size_t>(c.scriptLength));
        EXPECT_EQ(terrainLayer, c.terrain ? 4 : 1);
        EXPECT_STREQ(projectStack.currentPalette, c.palette);
    }
}

// The bad name comes back empty and the parse returns false, but its 14 bytes are still consumed,
// so the later fields stay aligned. A cut or an oversized count stops the reading instead.
TEST_F(ProjectLoaderTest, ANameFieldWithoutItsZeroIsRefused) {
    ProjectBuilder p;
    p.tileSet = "ABCDEFGHIJKLMNOP";  // fills all 14 bytes
    p.tileMap = "M.MAP";
    ProjectFileContents contents;
    EXPECT_FALSE(parseProjectFile(p.bytes(), contents));
    EXPECT_EQ(contents.tileSetName, "");
    EXPECT_EQ(contents.tileMapName, "M.MAP");  // the fields after it still read
    EXPECT_TRUE(contents.hasTerrainLayer);
}

// The file exists, so only the length of its name can cause the refusal. That check has to come
// before any reset, because the running stage keeps its name, its object and its compiled code.
TEST_F(ProjectLoaderTest, AProjectNameLongerThanNineteenBytesIsRefusedAndNothingChanges) {
    writeScene("A.PRJ", "수동모드\n", {placedRecord(1, 0, 5, 5)});
    ASSERT_EQ(loadProject("A.PRJ"), 1);
    writeScene("ABCDEFGHIJKLMNOP.PRJ", "자동모드\n");  // 20 bytes

    EXPECT_EQ(loadProject("ABCDEFGHIJKLMNOP.PRJ"), 0);
    EXPECT_STREQ(projectStack.currentName, "A.PRJ");
    EXPECT_EQ(objects.count, 1);
    EXPECT_EQ(scriptProgram.code[0], 1);
}

TEST_F(ProjectLoaderTest, ALoadedMapPutsTheCameraAtItsCornerWithItsOwnScrollLimits) {
    // 50 x 70 cells of the default 16 x 16 tiles: 800 x 1120 pixels.
    std::string map;
    for (int32_t v : {50, 70}) map.append(reinterpret_cast<const char*>(&v), 4);
    writeFile(data_.file("data/M.MAP"), map);
    ProjectBuilder p;
    p.tileMap = "M.MAP";
    writeProject("MAP.PRJ", p);
    ProjectBuilder missing;
    missing.tileMap = "GONE.MAP";
    writeProject("GONE.PRJ", missing);

    camera = {50, 60, 7, 8};
    ASSERT_EQ(loadProject("MAP.PRJ"), 1);
    // The limits are the map's size less a view of 640 x 480: 800 - 640 = 160 and 1120 - 480 =
    // 640.
    EXPECT_EQ(view.maxScrollX, 160);
    EXPECT_EQ(view.maxScrollY, 640);
    EXPECT_EQ(camera.x, 0);
    EXPECT_EQ(camera.y, 0);
    EXPECT_EQ(camera.previousX, 0);
    EXPECT_EQ(camera.previousY, 0);

    // A map that does not load leaves the camera where the script had it.
    camera = {50, 60, 7, 8};
    // A missing map does not fail the project load; the scroll limits of the map before it stay in
    // force too.
    ASSERT_EQ(loadProject("GONE.PRJ"), 1);
    EXPECT_EQ(camera.x, 50);
    EXPECT_EQ(view.maxScrollX, 160);
}

}  // namespace
}  // namespace testsupport
