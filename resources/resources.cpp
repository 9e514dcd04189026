// Anchor translation unit for the resource library; the resources
// themselves are compiled in by qt_add_resources.
