// Texts of the map page.
var gvoLang = { "zoomIn": "放大", "zoomOut": "缩小" };
