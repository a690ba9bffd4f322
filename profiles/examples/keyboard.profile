# keyboard: one keyboard device with its GUID.
keyboard name="Keyboard" guid={6F1D2B61-D5A0-11CF-BFC7-444553540000}
