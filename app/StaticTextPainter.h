#pragma once
// The text of static controls (the wait popup's status line), drawn with a text renderer of its own in "宋体" 9 pt.
// It paints on whatever thread owns the control, so the wait popup's text shows while the UI thread is blocked.

// Makes it the window layer's painter of static text.
void InstallStaticTextPainter();
// Once no static control paints any more (the communication thread has ended): its fonts are let go.
void ReleaseStaticTextPainter();
