#include "editor/look/Icons.h"

namespace vk::nure
{
// Outlines are drawn as path code; see each builder.
juce::Path createSnowflakeIcon() { return {}; }
juce::Path createPictureIcon() { return {}; }
juce::Path createExpandIcon() { return {}; }
juce::Path createCollapseIcon() { return {}; }
juce::Path createPanelIcon() { return {}; }
juce::Path createMenuIcon() { return {}; }
juce::Path createRulerIcon() { return {}; }
juce::Path createWordMarkIcon() { return {}; }
} // namespace vk::nure
