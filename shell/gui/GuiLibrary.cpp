// Anchors the window library so that it links while its windows are being written.
namespace vantrel::gui {
int GuiLibraryAnchor() { return 0; }
}  // namespace vantrel::gui
