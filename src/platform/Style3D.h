// "Use 3D controls": the raised look (Qt's Fusion style) or a flat look
// over the same style, switched for the whole program.
#pragma once

namespace lumora::platform {

// The palette's button colour is pure white (red, green and blue 255).
bool buttonFacesWhite();
void applyControls3D(bool on);
bool controls3DOn();

}  // namespace lumora::platform
