#pragma once
// The hand cursor over clickable things, shared by buttons, text items and the panels of the platform: an
// object named "object_cursor", which draws the cursor itself, is told by event; without one the system
// cursor is set.

class CServiceObject;

class HoverCursor {
public:
    // The object asks on behalf of itself; nothing happens for null.
    static void ShowHand(CServiceObject* from);
    static void Restore(CServiceObject* from);
};
