<script type="text/javascript">
	function UpdateTableValue(tableValueJSON) {
		var tableValue = eval('('+tableValueJSON+')');
	}
	function goToMap(compare,lap) {
		window.location = 'cmd:goToMap:' + compare + ':,:'+ lap;
	}
	function updateWeight() {
		window.location = 'cmd:updateWeight:';
	}
	function updateZoomLvl() {
		document.body.style.zoom = "100%";
	}
	function tabButtonClicked(index) {
		var i;
		for (i = 0; i < 3; i++) {
			document.getElementById('tab_but_'+i).className = "button_display";
			document.getElementById('sector_'+i).style.display = "none";
			document.getElementById('split_'+i).style.display = "none";
		}
		document.getElementById('tab_but_'+index).className = "button_clicked";
		document.getElementById('sector_'+index).style.display = "block";
		document.getElementById('split_'+index).style.display = "block";
	}
</script>
