#pragma once

namespace veskplugin
{

// True when the control of parameter position p of a product is a vertical fader;
// every other control is a knob.
bool usesFader (int productId, int position);

} // namespace veskplugin
