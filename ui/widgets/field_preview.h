#pragma once

class DotMatrixFrame;
class QLabel;

// Shows frame in label as the field draws it, with the grid on so that the dark dots show where
// they are, at the label's screen resolution so that a scaled desktop shows it sharp: the
// dialogs' previews of the dots they will give.
void ShowFieldPreview(QLabel &label, const DotMatrixFrame &frame);
