<script type="text/javascript">
	function UpdateTableValue(tableValueJSON) {
		var tableValue = eval('('+tableValueJSON+')');
	}
	function goToMap(compare,lap) {
		window.location = 'cmd:goToMap:' + compare + ':,:'+ lap;
	}
	function SetRefLap() {
		window.location = 'cmd:SetRefLap:';
	}
	function SetMinLapTime() {
		var e = document.getElementById('min_lap_time');
		var _val = e.options[e.selectedIndex].value;
		window.location = 'cmd:SetMinLapTime:' + _val;
	}
	function ShowIgnoreLap() {
		window.location = 'cmd:ShowIgnoreLap:';
	}
	function updateZoomLvl() {
		document.body.style.zoom = "120%";
	}
</script>
