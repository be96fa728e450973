#pragma once

// Item ids shared by the editor's context menu and the preset box's menu. The
// widgets cannot see the editor, so the ids live here and the editor names
// this enumeration as its own command type.
struct MenuCommandIds
{
    enum MenuCommand : int
    {
        resetToOriginalState = 1,
        saveAsNewUserPreset = 2,
        overwriteUserPreset = 3,
        deleteUserPreset = 4,
        copyState = 5,
        pasteState = 6,
        shareState = 7,
        saveAsDefaultState = 8,
        revertDefaultState = 9,
        scale100 = 20,
        scale125 = 21,
        scale150 = 22,
        renameInstance = 99
    };
};
