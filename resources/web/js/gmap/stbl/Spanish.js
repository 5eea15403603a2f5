// Texts of the map page.
var gvoLang = { "zoomIn": "Acercar", "zoomOut": "Alejar" };
