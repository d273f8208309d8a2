(Dotrelief Toolpath File.)
(Toolpath Creation Program Dotrelief halftone generator)
(Z at top of Work = 0)
(Cutter Diameter = 3 mm )
(Cutter Vee Angle = 30 degrees )
(Feedrate = 200 mm/min )
(Picture Bottom Left Corner = X0 Y0 mm )
(Tool Clearance above work for White areas is 1 mm )
(Rapid approach to Z0.2500 before each plunge)
(Picture Size = 3W, 2H Pixels)
(Picture Size scanned by cutter= 1.5000W, 1.0000H mm )
(Picture Size o/a inc. cutter Ø= 4.5000W, 4.0000H mm )
(Step Per Pixel = 0.5000 mm )
(Lowest point machined is with black pixels at Z-1.3585 mm )
(XY Plane, Metric, Absolute distance mode, mm/min feedrate)
G17 G21 G90 G94
(Tool 0, Spindle 24000 rpm. Edit if needed.)
T0 S24000
(Move to retract plane)
G0 Z3.0000
M3
G4 P0.50
(Move to start position)
G0 X1.5000 Y2.5000
F200.00
(Move to standard clearance height)
G0 Z1.0000
G0 X1.5000 Y2.5000
G0 Z0.2500
G1 Z-1.3585
G0 Z1.0000
G0 X2.5000 Y2.5000
G0 Z0.2500
G1 Z-0.6766
G0 Z1.0000
G0 X2.5000 Y2.0000
G0 Z0.2500
G1 Z-1.3585
G0 Z1.0000
G0 X1.5000 Y2.0000
G0 Z0.2500
G1 Z-1.0175
G0 Z1.0000
(Move to retract plane)
G0 Z3.0000
(Move to start position)
G0 X1.5000 Y2.5000
M5
M30
