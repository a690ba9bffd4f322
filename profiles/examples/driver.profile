# driver: one DirectDraw driver. name and description are quoted texts; guid is optional
# (leave it out for the primary display, which is reported without one).
driver name="display" description="Primary Display Driver"
driver name="second" description="Secondary Display" guid={0A1B2C3D-0000-4000-8000-000000000001}
