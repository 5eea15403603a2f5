// Texts of the map page.
var gvoLang = { "zoomIn": "拡大", "zoomOut": "縮小" };
