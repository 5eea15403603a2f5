// Kept for the pages that reference it; the map page script needs nothing from it.
