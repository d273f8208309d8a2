(Dotrelief Toolpath File.)
(Toolpath Creation Program Dotrelief halftone generator)
(Z at top of Work = 0)
(Cutter Diameter = 3 mm )
(Cutter Vee Angle = 30 degrees )
(Feedrate = 200 mm/min )
(Picture Bottom Left Corner = X0 Y0 mm )
(Tool Clearance above work for White areas is 1 mm )
(Picture Size = 3W, 2H Pixels)
(Picture Size scanned by cutter= 1.5000W, 1.0000H mm )
(Picture Size o/a inc. cutter Ø= 4.5000W, 4.0000H mm )
(Step Per Pixel = 0.5000 mm )
(Lowest point machined is with black pixels at Z-0.5598 mm )
(XY Plane, Metric, Absolute distance mode, mm/min feedrate)
G17 G21 G90 G94
(Tool 0, Spindle 1000 rpm. Edit if needed.)
T0 S1000
(Move to retract plane)
G0 Z3.0000
(Move to start position)
G0 X1.5000 Y2.5000
F200.00
(Move to standard clearance height)
G0 Z1.0000
G0 X1.4463 Y2.5000
G1 Z-0.5598
G1 X1.5000 Z-0.5598
G1 X1.5537
G0 Z1.0000
G0 X2.3478 Y2.5000
G1 Z-0.0915
G1 X2.5000 Z-0.0915
G1 X2.6522
G0 Z1.0000
G0 X2.5537 Y2.0000
G1 Z-0.5598
G1 X2.5000 Z-0.5598
G1 X2.4463
G0 Z1.0000
G0 X1.6029 Y2.0000
G1 Z-0.3256
G1 X1.5000 Z-0.3256
G1 X1.3971
G0 Z1.0000
(Move to retract plane)
G0 Z3.0000
(Move to start position)
G0 X1.5000 Y2.5000
M30
